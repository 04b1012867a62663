// An object that collects data itself: it gets per-object data tables when
// it is inserted and is what the lookups of data collection targets find.
// It can be put into maintenance: entering records who did it and why and
// announces it with an event, leaving restores the state saved on entry;
// either is a logged no-op when the target already is in that mode.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-datacoll-owner.h"

class DataCollectionTarget : public DataCollectionOwner
{
 public:
   bool isDataCollectionTarget() const override { return true; }

   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   bool isMaintenanceApplicable() const override { return true; }
};
