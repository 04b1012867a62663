// The indexes of every object class that collects data into per-object
// tables, in the order the walks over all such targets take (the collected
// data clean-up, the aggregation tiers, the old-layout data migration).
//
// Thread-safety: the list is fixed; the indexes are safe for any thread.
#pragma once

#include "ovcore-objects-netobj.h"

#include <span>

class ObjectIndex;

std::span<ObjectIndex *const> DataCollectionTargetIndexes();
// Every data collection target of those indexes, in their order; with
// accept, those it accepts.
SharedObjectArray<NetObj> AllDataCollectionTargets(bool (*accept)(NetObj *) = nullptr);
