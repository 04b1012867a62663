// Which global index holds the objects of a class.
//
// Thread-safety: any thread once the classes are registered.
#pragma once

#include "ovcore-objects-index.h"

// The index that lookups restricted to a class search: the class's own, as
// its registry entry names it (by UIN for zones); the index of every object
// for -1, for codes that name no class, for classes without an index of
// their own and for those whose entry sends lookups there (conditions,
// network maps and chassis).
ObjectIndex &ObjectIndexOfClass(int objectClass);
