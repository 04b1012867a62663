// An object that collects data itself: it gets per-object data tables when
// it is inserted and is what the lookups of data collection targets find.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-datacoll-owner.h"

class DataCollectionTarget : public DataCollectionOwner
{
 public:
   bool isDataCollectionTarget() const override { return true; }
};
