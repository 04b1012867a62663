// What insertion and deletion share of a class's registry entry.
#pragma once

#include "ovcore-objects-class-registry.h"

#include <cstdint>

// The entry of a class whose objects join indexes of the core; null for a
// class with none, such as one a module indexes.
const ObjectClassEntry *IndexedClassEntry(int objectClass);
uint64_t ClassIndexKey(const ObjectClassEntry &entry, const NetObj &object);
// Report groups, reports and the classes numbered above the core's belong
// to the modules, which index them themselves.
bool IsModuleClass(int objectClass);
