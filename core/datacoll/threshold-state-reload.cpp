// The run-time state of every threshold read back from the database when
// this server takes over as the active one: the previous active server
// kept the stored state up to date, so the thresholds here continue from it.
#include "ovcore-datacoll-threshold.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-indexes.h"
#include "../kernel/pooled-connection.h"

#include <ovlog.h>

#include <map>
#include <memory>
#include <utility>

static const wchar_t TABLE_THRESHOLD_INSTANCE_QUERY[] =
    L"SELECT threshold_id,instance,match_count,is_active,tt_row_number,clear_match_count,maint_copy FROM dct_threshold_instances "
    L"ORDER BY threshold_id";

// For a threshold stored twice the last row wins.
static std::map<uint32_t, int> RowsByThresholdId(db_result_t *result)
{
   std::map<uint32_t, int> rows;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      rows[DBGetFieldUInt32(result, i, 0)] = i;
   return rows;
}

// The rows come grouped by threshold: each threshold's first row and the
// row after its last.
static std::map<uint32_t, std::pair<int, int>> RangesByThresholdId(db_result_t *result)
{
   std::map<uint32_t, std::pair<int, int>> ranges;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      std::pair<int, int> &range = ranges.try_emplace(DBGetFieldUInt32(result, i, 0), i, i).first->second;
      range.second = i + 1;
   }
   return ranges;
}

static void ReloadTargetThresholds(DataCollectionTarget *target, db_result_t *states, const std::map<uint32_t, int> &rowByThresholdId,
                                   db_result_t *instances, const std::map<uint32_t, std::pair<int, int>> &instanceRanges)
{
   std::unique_ptr<SharedObjectArray<DCObject>> items(target->getAllDCObjects(0));
   for (const std::shared_ptr<DCObject> &item : *items)
   {
      if (item->getType() == DCO_TYPE_ITEM)
         static_cast<DCItem *>(item.get())->reloadThresholdState(states, rowByThresholdId);
      else if (item->getType() == DCO_TYPE_TABLE)
         static_cast<DCTable *>(item.get())->reloadThresholdState(instances, instanceRanges);
   }
}

bool ReloadThresholdStates()
{
   db_result_t *states;
   db_result_t *instances;
   {
      PooledConnection hdb;
      states = DBSelect(hdb.get(), THRESHOLD_STATE_QUERY);
      instances = DBSelect(hdb.get(), TABLE_THRESHOLD_INSTANCE_QUERY);
   }
   if (states == nullptr || instances == nullptr)
   {
      if (states != nullptr)
         DBFreeResult(states);
      if (instances != nullptr)
         DBFreeResult(instances);
      return false;
   }

   std::map<uint32_t, int> rowByThresholdId = RowsByThresholdId(states);
   std::map<uint32_t, std::pair<int, int>> instanceRanges = RangesByThresholdId(instances);
   std::unique_ptr<SharedObjectArray<NetObj>> targets =
       g_idxObjectById.getObjects([](NetObj *object) { return object->isDataCollectionTarget(); });
   for (const std::shared_ptr<NetObj> &target : *targets)
      ReloadTargetThresholds(static_cast<DataCollectionTarget *>(target.get()), states, rowByThresholdId, instances, instanceRanges);

   DBFreeResult(states);
   DBFreeResult(instances);
   ovlog_debug_tag(L"dc.thresholds", 2,
                   L"Threshold runtime state reloaded from database (%d DCI thresholds, %d table DCI thresholds with instances)",
                   static_cast<int>(rowByThresholdId.size()), static_cast<int>(instanceRanges.size()));
   return true;
}
