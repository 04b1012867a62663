// Keeps containers acyclic. Nested containers of a cloned container share
// their handles with the source's (copy-on-write clones one level only), so
// a container can be reachable from a value that is about to be stored into
// it; storing such a value as it stands would make the container hold
// itself, which is never freed and which printing would follow forever.
//
// Not thread-safe: values belong to their manager's thread.
#pragma once

#include "ovsl-value.h"

// The value to store into the container: the value itself when the container
// cannot be reached from it, else a deep copy of it (the caller's reference
// to the original is released). Takes over the caller's reference.
OVSL_Value *OVSLPrepareContainerStore(OVSL_ValueManager *vm, OVSL_Value *value, const void *container);
