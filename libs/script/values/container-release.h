// Release of the values a container holds. Releasing an element can destroy
// a nested container, which releases its own elements, and so on: a chain of
// a million nested arrays, easily built by a script in a loop, would run the
// thread out of stack. Past a fixed nesting depth such values are therefore
// queued and released once the outermost release is done.
//
// Thread-safety: the queue and the depth are per thread, like the values.
#pragma once

#include "ovsl-value-manager.h"

// The path for values that may own containers (see container-release.cpp).
void OVSLReleaseNestingValue(OVSL_ValueManager *vm, OVSL_Value *value);

// Drops the container's reference to the value (which belongs to the manager).
inline void OVSLReleaseContainedValue(OVSL_ValueManager *vm, OVSL_Value *value)
{
   if (value->isArray() || value->isHashMap() || value->isIterator())
      OVSLReleaseNestingValue(vm, value);
   else
      vm->releaseValue(value);
}
