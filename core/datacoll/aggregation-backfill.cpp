// When aggregation is first enabled outside TimescaleDB, each eligible
// item's watermark starts at its oldest stored value, so the next hourly
// rollup aggregates the history already stored in one pass. A metadata
// marker keeps this to the first start-up with the switch on.
#include "ovcore-datacoll.h"
#include "ovcore-datacoll-aggregation.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-metadata.h"
#include "ovcore-kernel-thread-pools.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovthreadpool.h>
#include <ovtime.h>

// CheckAggregationBackfill tests the database syntax, the storage layout, the configuration and
// the marker, then either queues BackfillNonTSDBAggregates on the main pool or only writes the
// marker. The queued task walks the eligible items and gives those without a watermark the time of
// their oldest raw value, first in the item object and then in its row of the items table. The
// marker it writes at the end makes later checks return early.
static const wchar_t BACKFILLED_MARKER[] = L"DCIAggregationNonTSDBBackfilled";

// Gives 0 when the query fails. MIN without GROUP BY yields one row even for an item with no
// values, so the row count does not tell whether a time was found; the caller has to test for a
// positive result.
static int64_t OldestValueTime(db_handle_t *hdb, uint32_t targetId, uint32_t itemId)
{
   String query = String::format(L"SELECT MIN(idata_timestamp) FROM idata_%u WHERE item_id=%u", targetId, itemId);
   db_result_t *result = DBSelect(hdb, query.cstr());
   if (result == nullptr)
      return 0;
   int64_t oldest = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   return oldest;
}

// Whether the watermark was stored.
static bool InitializeWatermark(db_handle_t *hdb, db_statement_t *storeWatermark, DataCollectionTarget *target, DCItem *item)
{
   // The statement is null when there is no connection or the prepare failed, so this test also
   // keeps a null hdb away from the query below. A positive watermark means the item already has a
   // starting point, which must not be replaced.
   if (storeWatermark == nullptr || item->getAggregationWatermark() > 0)
      return false;
   int64_t oldest = OldestValueTime(hdb, target->getId(), item->getId());
   // The row is written only after the item object took the value.
   if (oldest <= 0 || !item->setInitialAggregationWatermark(oldest))
      return false;
   DBBind(storeWatermark, 1, DB_SQLTYPE_BIGINT, oldest);
   DBBind(storeWatermark, 2, DB_SQLTYPE_INTEGER, item->getId());
   DBBind(storeWatermark, 3, DB_SQLTYPE_BIGINT, oldest);
   return DBExecute(storeWatermark);
}

void BackfillNonTSDBAggregates()
{
   ovlog_write_tag(OVLOG_INFO, AGGREGATION_LOG_TAG, L"Backfilling non-TSDB aggregation watermarks");
   int64_t started = GetMonotonicClockTime();
   int initialized = 0;
   {
      // The block ends the life of the pooled connection before the marker is written.
      PooledConnection db;
      // A stored 0 is as unset as NULL: the row of an item saved before it
      // was ever aggregated holds 0.
      db_statement_t *storeWatermark = (db.get() != nullptr) ? DBPrepare(db.get(),
                                                                         L"UPDATE items SET aggregation_watermark=? WHERE item_id=? AND "
                                                                         L"(aggregation_watermark IS NULL OR aggregation_watermark<=0 OR "
                                                                         L"aggregation_watermark>?)",
                                                                         true)
                                                             : nullptr;
      // The polling limit is the one HourlyDataAggregationRollup passes, so watermarks go to the
      // items which that rollup visits.
      ForEachAggregationEligibleDCI(db.get(), 1800, true,
                                    [storeWatermark, &initialized](db_handle_t *hdb, DataCollectionTarget *target, DCItem *item)
                                    {
                                       if (InitializeWatermark(hdb, storeWatermark, target, item))
                                          initialized++;
                                    });
      if (storeWatermark != nullptr)
         DBFreeStatement(storeWatermark);
   }
   MetaDataWriteStr(BACKFILLED_MARKER, L"1");
   ovlog_write_tag(OVLOG_INFO, AGGREGATION_LOG_TAG, L"Non-TSDB watermark backfill complete - %d DCI watermarks initialized in %u ms",
                   initialized, static_cast<uint32_t>(GetMonotonicClockTime() - started));
}

void CheckAggregationBackfill()
{
   if (g_dbSyntax == DB_SYNTAX_TSDB || CurrentStorageLayout() == StorageLayout::SingleTable ||
       !ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false) || MetaDataReadInt32(BACKFILLED_MARKER, 0) != 0)
      return;
   if (ConfigReadBoolean(L"DataCollection.Aggregation.BackfillOnEnable", true))
   {
      ThreadPoolExecuteTask(g_mainThreadPool, BackfillNonTSDBAggregates);
      return;
   }
   // The marker is written here too, so turning BackfillOnEnable on later starts no backfill.
   // Items without a watermark then begin at the last closed hour, as HourlyRollupStart picks it.
   MetaDataWriteStr(BACKFILLED_MARKER, L"1");
   ovlog_debug_tag(AGGREGATION_LOG_TAG, 1, L"Non-TSDB aggregation enabled - backfill skipped (BackfillOnEnable=false)");
}
