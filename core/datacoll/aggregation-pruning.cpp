// The housekeeper's pruning of the aggregate tiers: per target and tier,
// one delete per group of items that keep their buckets equally long.
#include "ovcore-datacoll-aggregation.h"
#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target-indexes.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"

#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovtime.h>

#include <map>

// CleanupAggregatedData walks the targets with one common time and has PruneAggregateTable delete
// expired rows, first from the hourly and then from the daily table. The pruning sorts the
// target's items by retention into comma-separated id lists and turns each list into one DELETE.
// Both use the raw tables' per-target layout, so they do nothing on TimescaleDB or with
// single-table storage.
void PruneAggregateTable(db_handle_t *hdb, DataCollectionTarget *target, bool hourly, int32_t defaultRetention, int64_t now)
{
   if (!target->hasAggregateTable(hourly))
      return;
   std::map<int32_t, StringBuffer> groups;
   SharedObjectArray<DCObject> items = target->getDCObjectsByFilter([](DCObject *item) { return item->getType() == DCO_TYPE_ITEM; }, 0);
   for (const std::shared_ptr<DCObject> &item : items)
   {
      int32_t own = static_cast<DCItem &>(*item).getAggregateRetention(hourly);
      // With a default of 365, items set to 0 and to 365 share one group, and an item set to 30
      // gets its own.
      StringBuffer &ids = groups[(own > 0) ? own : defaultRetention];
      if (!ids.isEmpty())
         ids.append(L",");
      ids.append(item->getId());
   }
   for (const auto &[retention, ids] : groups)
   {
      // An item's own value counts only above 0, so such a group can only come from the default;
      // its buckets are kept without limit.
      if (retention <= 0)
         continue;
      String query = String::format(L"DELETE FROM idata_%ls_%u WHERE bucket_start<%lld AND item_id IN (%ls)", hourly ? L"1h" : L"1d",
                                    target->getId(), static_cast<long long>(now - retention * AGGREGATE_DAY_MS), ids.cstr());
      DBQuery(hdb, query.cstr());
   }
}

void CleanupAggregatedData(db_handle_t *hdb, const std::function<bool()> &throttle)
{
   if (!ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false) || g_dbSyntax == DB_SYNTAX_TSDB ||
       CurrentStorageLayout() == StorageLayout::SingleTable)
      return;
   int32_t hourlyDefault = ConfigReadInt(L"DataCollection.Aggregation.DefaultHourlyRetentionTime", 365);
   int32_t dailyDefault = ConfigReadInt(L"DataCollection.Aggregation.DefaultDailyRetentionTime", 1825);
   // Read once, so the cutoffs do not drift while the targets are worked through.
   int64_t now = GetCurrentTimeMs();
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets();
   for (const std::shared_ptr<NetObj> &object : targets)
   {
      if (IsServerFlagSet(AF_SHUTDOWN))
         break;
      auto target = static_cast<DataCollectionTarget *>(object.get());
      PruneAggregateTable(hdb, target, true, hourlyDefault, now);
      PruneAggregateTable(hdb, target, false, dailyDefault, now);
      throttle();
   }
}
