// The asset change log rows written so far, in record order, taken out of
// the table as plain values for comparison. Without the "MAIN" pool the
// writer runs on the logging thread, so every logged change is a row by
// the time its call returns.
#pragma once

#include <ovcore-business-asset-changes.h>

#include <ovdb.h>
#include <ovsharedstring.h>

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
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *rows = DBSelect(hdb, L"SELECT asset_id,operation,attribute_name,old_value,new_value,user_id,linked_object_id FROM "
                                     L"asset_change_log ORDER BY record_id");
   if (rows != nullptr)
   {
      for (int i = 0; i < DBGetNumRows(rows); i++)
      {
         SharedString oldValue = DBGetFieldAsSharedString(rows, i, 3);
         SharedString newValue = DBGetFieldAsSharedString(rows, i, 4);
         changes.push_back({DBGetFieldUInt32(rows, i, 0), DBGetFieldInt32(rows, i, 1), DBGetFieldAsString(rows, i, 2).cstr(),
                            oldValue.cstr(), newValue.cstr(), oldValue.isNull(), newValue.isNull(), DBGetFieldUInt32(rows, i, 5),
                            DBGetFieldUInt32(rows, i, 6)});
      }
      DBFreeResult(rows);
   }
   DBQuery(hdb, L"DELETE FROM asset_change_log");
   DBConnectionPoolReleaseConnection(hdb);
   return changes;
}
