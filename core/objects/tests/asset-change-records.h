// The asset change log records queued so far, taken off the queue as plain
// values for comparison.
#pragma once

#include <ovcore-business-asset-changes.h>

#include <cstdint>
#include <string>
#include <vector>

struct LoggedChange
{
   uint32_t assetId;
   int32_t operation;
   std::wstring attribute, oldValue, newValue;
   bool oldIsNull, newIsNull;
   uint32_t userId, linkedObjectId;

   bool operator==(const LoggedChange &) const = default;
};

inline std::vector<LoggedChange> TakeLoggedChanges()
{
   std::vector<LoggedChange> changes;
   while (AssetChangeLogRecord *record = g_assetChangeLogQueue.get())
   {
      changes.push_back({record->assetId, record->operation, record->attributeName.cstr(), record->oldValue.cstr(), record->newValue.cstr(),
                         record->oldValue.isNull(), record->newValue.isNull(), record->userId, record->linkedObjectId});
      delete record;
   }
   return changes;
}
