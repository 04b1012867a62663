// The data collection targets below an object that a user may read,
// walking only through readable objects
// (ovcore-objects-readable-children.h); targets below targets are
// collected too.
//
// Thread-safety: any thread; the list is the caller's.
#pragma once

#include <ovarray.h>

#include <cstdint>

class DataCollectionTarget;
class NetObj;

// Adds each such target once, leaving out those the list already holds.
void AddChildDCTargetsToList(const NetObj &parent, SharedObjectArray<DataCollectionTarget> *targets, uint32_t userId);
