// The indexes of every object class that collects data into per-object
// tables, in the order the walks over all such targets take (the collected
// data clean-up, the old-layout data migration).
//
// Thread-safety: the list is fixed; the indexes are safe for any thread.
#pragma once

#include <span>

class ObjectIndex;

std::span<ObjectIndex *const> DataCollectionTargetIndexes();
