// Copying a value into another value manager's pools.
//
// Values and containers belong to the manager that made them and go back
// only to it, so a value that moves between managers (a program's constant
// into a VM, a stored value into the VM that reads it) must not share a
// container with its source. Scalars copy as they are.
#pragma once

#include <ovsl-value.h>

// A new value of the target (reference count 1). Containers of another
// manager are rebuilt element by element; those of the target itself are
// shared as an ordinary copy shares them.
OVSL_Value *OVSLCopyValueInto(OVSL_ValueManager *target, const OVSL_Value *source);

// A new value of the target whose containers, at every depth, are rebuilt:
// nothing done through the copy or the source ever shows in the other.
OVSL_Value *OVSLDetachedCopy(OVSL_ValueManager *target, const OVSL_Value *source);
