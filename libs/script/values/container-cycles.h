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
// to the original is released). Takes over the caller's reference and marks
// the stored container as nested.
//
// Only a nested container (one that was ever stored into another, or cloned
// from such a one) can be reached from another value than its own, so for
// any other only the value itself is compared: building containers of
// containers in a loop stays linear.
OVSL_Value *OVSLPrepareContainerStore(OVSL_ValueManager *vm, OVSL_Value *value, const void *container, bool containerIsNested);
