// An object that collects data itself: it gets per-object data tables when
// it is inserted and is what the lookups of data collection targets find.
// It can be put into maintenance: entering records who did it and why and
// announces it with an event, leaving restores the state saved on entry;
// either is a logged no-op when the target already is in that mode.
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
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   bool isMaintenanceApplicable() const override { return true; }
};
