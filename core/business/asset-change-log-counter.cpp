// The asset change log's record counter: started above the saved value and the table's largest
// record, then advanced once per written record.
#include "ovcore-business-asset-counter.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-ids.h"

#include <ovdb.h>

#include <atomic>
#include <string>

static std::atomic<int64_t> s_lastRecordId{0};

// Raises the counter but never lowers it. A failed exchange reloads the current value, so the loop
// ends once the counter has reached the value, whoever raised it.
static void RaiseTo(int64_t value)
{
   int64_t current = s_lastRecordId.load();
   while ((value > current) && !s_lastRecordId.compare_exchange_weak(current, value))
      ;
}

int64_t GetLastAssetChangeLogRecordId()
{
   return s_lastRecordId.load();
}

int64_t TakeNextAssetChangeLogRecordId()
{
   return ++s_lastRecordId;
}

// Must run before the first number is taken. With a saved value of 120, a largest record of 150
// and a gap of 0, the next number is 151.
void InitAssetChangeLogRecordId()
{
   RaiseTo(ConfigReadInt64(L"LastAssetChangeLogRecordId", 0));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT max(record_id) FROM asset_change_log");
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
         RaiseTo(DBGetFieldInt64(result, 0, 0));
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   s_lastRecordId += HAGetRecordIdGap();
}

void RegisterAssetChangeLogIdCounter()
{
   // The name must match the one read in InitAssetChangeLogRecordId, or the saved value is not
   // found at the next start.
   RegisterSavedIdCounter(L"LastAssetChangeLogRecordId",
                          [] { return std::to_wstring(static_cast<uint64_t>(GetLastAssetChangeLogRecordId())); });
}
