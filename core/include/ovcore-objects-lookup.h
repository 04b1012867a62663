// Lookups of server objects by identifier and by name in the global object
// index.
//
// Thread-safety: any thread; the index is read without blocking writers.
#pragma once

#include "ovcore-netobj.h"

#include <cstdint>
#include <memory>

// Empty when no object has the identifier or its class differs from
// objectClass (-1 accepts any class).
std::shared_ptr<NetObj> FindObjectById(uint32_t id, int objectClass = -1);
// The first object in identifier order whose name equals name without
// regard to case, optionally of one class (-1 any); empty when none.
std::shared_ptr<NetObj> FindObjectByName(const wchar_t *name, int objectClass = -1);
