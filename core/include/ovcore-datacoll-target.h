// An object that collects data itself: it gets per-object data tables when
// it is inserted and is what the lookups of data collection targets find.
//
// So far a target holds no items, so removing a template leaves nothing to
// delete or unbind and there is no value cache to load.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-datacoll-owner.h"

class DataCollectionTarget : public DataCollectionOwner
{
 public:
   bool isDataCollectionTarget() const override { return true; }

   // Deletes (removeDCI) or unbinds the target's copies of the source's items.
   virtual void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI);
   // Loads the last values of every item from the database.
   void updateDciCache();
};
