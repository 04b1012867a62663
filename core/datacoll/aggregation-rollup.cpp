// The rollup runs of the aggregate tiers. An hourly run aggregates each
// item's values from its watermark to the last closed hour and moves the
// watermark there only when nothing moved it meanwhile and every bucket
// was written, so a failed bucket is rolled up again by the next run. A
// daily run rebuilds the last week of daily buckets from the hourly ones.
#include "ovcore-datacoll-aggregation.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-tables.h"
#include "ovcore-datacoll-target-indexes.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovlog.h>
#include <ovtime.h>

#include <optional>
#include <vector>

// RunRollup drives both tiers: it checks that the run applies, works out the end of the last
// closed bucket and passes it with a connection to the tier's callback. The callback visits the
// eligible items through ForEachAggregationEligibleDCI, and for each item RollUpHour or RollUpDay
// picks a start, reads the grouped buckets and upserts them. Hourly buckets come from raw values
// and daily ones from the hourly table, so a day is only as complete as its stored hours. Because
// writes are upserts keyed by item and bucket start, repeating a range replaces rows instead of
// doubling them.
static constexpr int64_t AGGREGATE_WEEK_MS = 7 * AGGREGATE_DAY_MS;

// Creates the target's table for the tier on first need; later calls are answered from the runtime
// flag without touching the database. After a failure the flag stays clear, so the next item or
// run tries again.
bool DataCollectionTarget::ensureAggregateTable(db_handle_t *hdb, bool hourly)
{
   if (hasAggregateTable(hourly))
      return true;
   const wchar_t *tier = hourly ? L"1h" : L"1d";
   if (!DBQuery(hdb, AggregateTableStatement(g_dbSyntax, hourly, id).cstr()))
   {
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 3, L"Failed to create aggregate table idata_%ls_%u", tier, id);
      return false;
   }
   {
      // The flags word is shared by both tiers, and setting a bit reads and rewrites the whole
      // word, so it is done under the mutex. It comes after the successful create because
      // hasAggregateTable lets other code query the table.
      LockGuard guard(m_mutex);
      m_runtimeFlags |= hourly ? ODF_HAS_IDATA_1H_TABLE : ODF_HAS_IDATA_1D_TABLE;
   }
   ovlog_debug_tag(AGGREGATION_LOG_TAG, 4, L"Created aggregate table idata_%ls_%u", tier, id);
   return true;
}

// Calls action for each matching item, one after another on the calling thread, and returns the
// number of calls, whatever the action achieved. The connection is only passed through, so a null
// hdb reaches the action, as can happen from the backfill. On shutdown both loops stop and the
// count covers the items done so far.
int ForEachAggregationEligibleDCI(db_handle_t *hdb, int32_t maxPollingInterval, bool enabled,
                                  const std::function<void(db_handle_t *, DataCollectionTarget *, DCItem *)> &action)
{
   int calls = 0;
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets();
   for (const std::shared_ptr<NetObj> &object : targets)
   {
      if (IsServerFlagSet(AF_SHUTDOWN))
         break;
      auto target = static_cast<DataCollectionTarget *>(object.get());
      // The array holds shared pointers, so the items stay alive while the action works on them,
      // even if the target drops one meanwhile.
      SharedObjectArray<DCObject> items = target->getDCObjectsByFilter(
          [enabled, maxPollingInterval](DCObject *item)
          {
             return item->getType() == DCO_TYPE_ITEM && static_cast<DCItem *>(item)->isAggregationActive(enabled) &&
                    item->getEffectivePollingInterval() <= maxPollingInterval;
          },
          0);
      for (const std::shared_ptr<DCObject> &item : items)
      {
         if (IsServerFlagSet(AF_SHUTDOWN))
            break;
         action(hdb, target, static_cast<DCItem *>(item.get()));
         calls++;
      }
   }
   return calls;
}

// Whether the run can aggregate at all; logs why not under the tier's name.
static bool RollupApplies(const wchar_t *tier)
{
   if (!ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false))
   {
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 7, L"%ls rollup skipped - master switch disabled", tier);
      return false;
   }
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 7, L"%ls rollup skipped - TSDB uses continuous aggregates", tier);
      return false;
   }
   if (CurrentStorageLayout() == StorageLayout::SingleTable)
   {
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 5,
                      L"%ls rollup skipped - single-table performance data storage is not supported by the aggregation engine", tier);
      return false;
   }
   return true;
}

// What differs between the two runs as far as RunRollup is concerned. The close window is in
// seconds and the bucket size in milliseconds.
struct RollupTier
{
   const wchar_t *name;
   const wchar_t *closeWindowVariable;
   int32_t defaultCloseWindow;
   int64_t bucketSize;
};

static constexpr RollupTier HOURLY_TIER = {L"Hourly", L"DataCollection.Aggregation.HourlyCloseWindow", 300, AGGREGATE_HOUR_MS};
static constexpr RollupTier DAILY_TIER = {L"Daily", L"DataCollection.Aggregation.DailyCloseWindow", 1800, AGGREGATE_DAY_MS};

// One run of the tier up to the last bucket closed at now: rollUp gets the
// connection and that bucket's end and gives the number of items visited,
// or nothing when it could not start.
static void RunRollup(const RollupTier &tier, int64_t now, const std::function<std::optional<int>(db_handle_t *, int64_t)> &rollUp)
{
   if (!RollupApplies(tier.name))
      return;
   ovlog_debug_tag(AGGREGATION_LOG_TAG, 4, L"%ls rollup started", tier.name);
   // The monotonic clock is used for the duration, so a change of the system time during the run
   // does not distort it.
   int64_t started = GetMonotonicClockTime();
   int64_t closeWindow = static_cast<int64_t>(ConfigReadInt(tier.closeWindowVariable, tier.defaultCloseWindow)) * 1000;
   // A bucket counts as closed only when the close window has passed since its end, which leaves
   // time for late values. With 300 seconds, a run at 10:04 looks at 09:59 and ends at 09:00,
   // while one at 10:05 ends at 10:00. The division also aligns the end to a bucket boundary,
   // counted from the epoch and not from local midnight.
   int64_t end = ((now - closeWindow) / tier.bucketSize) * tier.bucketSize;
   PooledConnection db;
   if (db.get() == nullptr)
      return;
   std::optional<int> processed = rollUp(db.get(), end);
   if (processed.has_value())
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 4, L"%ls rollup completed - %d DCIs processed in %u ms", tier.name, *processed,
                      static_cast<uint32_t>(GetMonotonicClockTime() - started));
}

// Rounds a time down to its bucket start in SQL, which needs integer division: with a size of
// 1000, 2500 becomes 2 and then 2000. In MySQL and Oracle a plain slash keeps the fraction and
// would give 2500 back, putting almost every value in a bucket of its own, hence DIV and TRUNC.
static String BucketExpression(const wchar_t *column, int64_t bucketSize)
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return String::format(L"(%ls DIV %lld)*%lld", column, static_cast<long long>(bucketSize), static_cast<long long>(bucketSize));
   case DB_SYNTAX_ORACLE:
      return String::format(L"TRUNC(%ls/%lld)*%lld", column, static_cast<long long>(bucketSize), static_cast<long long>(bucketSize));
   default:
      return String::format(L"(%ls/%lld)*%lld", column, static_cast<long long>(bucketSize), static_cast<long long>(bucketSize));
   }
}

// MS SQL and Oracle group by the expression, the others by its position.
static String GroupByBucket(const String &bucket)
{
   // In those two a bare 1 in GROUP BY is not taken as the first selected column, so the whole
   // expression is repeated.
   return (g_dbSyntax == DB_SYNTAX_MSSQL || g_dbSyntax == DB_SYNTAX_ORACLE) ? bucket : String(L"1");
}

// The column order is the one ReadBuckets expects: start, minimum, maximum, mean, count. The end
// is excluded, so a value stamped exactly on the hour belongs to the next bucket only and
// adjoining runs do not count it twice.
static String HourlyBucketQuery(uint32_t targetId)
{
   String bucket = BucketExpression(L"idata_timestamp", AGGREGATE_HOUR_MS);
   const wchar_t *number = NumericValueExpression(g_dbSyntax);
   return String::format(L"SELECT %ls,MIN(%ls),MAX(%ls),AVG(%ls),COUNT(*) FROM idata_%u WHERE item_id=? AND idata_timestamp>=? AND "
                         L"idata_timestamp<?%ls GROUP BY %ls ORDER BY 1",
                         bucket.cstr(), number, number, number, targetId, NumericValueFilter(g_dbSyntax), GroupByBucket(bucket).cstr());
}

// The mean is weighted by the sample counts: an hour with mean 10 from 1 sample and one with mean
// 20 from 3 samples give 70/4 = 17.5, where averaging the means would give 15. WriteBuckets stores
// no row with a count of 0, so the divisor stays positive for the rows it wrote.
static String DailyBucketQuery(uint32_t targetId)
{
   String bucket = BucketExpression(L"bucket_start", AGGREGATE_DAY_MS);
   return String::format(L"SELECT %ls,MIN(min_value),MAX(max_value),SUM(avg_value*sample_count)/SUM(sample_count),SUM(sample_count) FROM "
                         L"idata_1h_%u WHERE item_id=? AND bucket_start>=? AND bucket_start<? GROUP BY %ls ORDER BY 1",
                         bucket.cstr(), targetId, GroupByBucket(bucket).cstr());
}

static const wchar_t UPSERT_COLUMNS[] = L"(item_id,bucket_start,min_value,max_value,avg_value,sample_count)";

// Every form takes the same six parameters in the order of UPSERT_COLUMNS, because WriteBuckets
// binds them by position without looking at the syntax. A change to the columns has to be made in
// all branches and in those binds.
static String UpsertStatement(const wchar_t *tier, uint32_t targetId)
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return String::format(L"INSERT INTO idata_%ls_%u %ls VALUES (?,?,?,?,?,?) ON DUPLICATE KEY UPDATE min_value=VALUES(min_value),"
                            L"max_value=VALUES(max_value),avg_value=VALUES(avg_value),sample_count=VALUES(sample_count)",
                            tier, targetId, UPSERT_COLUMNS);
   case DB_SYNTAX_MSSQL:
      // HOLDLOCK keeps the key range locked between the match and the insert, so two sessions
      // cannot both find no row and both insert. MS SQL also requires the closing semicolon after
      // MERGE.
      return String::format(L"MERGE INTO idata_%ls_%u WITH (HOLDLOCK) AS t USING (VALUES (?,?,?,?,?,?)) AS s%ls ON t.item_id=s.item_id AND "
                            L"t.bucket_start=s.bucket_start WHEN MATCHED THEN UPDATE SET min_value=s.min_value,max_value=s.max_value,"
                            L"avg_value=s.avg_value,sample_count=s.sample_count WHEN NOT MATCHED THEN INSERT %ls VALUES (s.item_id,"
                            L"s.bucket_start,s.min_value,s.max_value,s.avg_value,s.sample_count);",
                            tier, targetId, UPSERT_COLUMNS, UPSERT_COLUMNS);
   case DB_SYNTAX_ORACLE:
      return String::format(L"MERGE INTO idata_%ls_%u t USING (SELECT ? AS item_id,? AS bucket_start,? AS min_value,? AS max_value,? AS "
                            L"avg_value,? AS sample_count FROM dual) s ON (t.item_id=s.item_id AND t.bucket_start=s.bucket_start) WHEN "
                            L"MATCHED THEN UPDATE SET t.min_value=s.min_value,t.max_value=s.max_value,t.avg_value=s.avg_value,"
                            L"t.sample_count=s.sample_count WHEN NOT MATCHED THEN INSERT %ls VALUES (s.item_id,s.bucket_start,"
                            L"s.min_value,s.max_value,s.avg_value,s.sample_count)",
                            tier, targetId, UPSERT_COLUMNS);
   case DB_SYNTAX_SQLITE:
      // REPLACE deletes the old row and inserts a new one, so a column left out of the list would
      // lose its value; these six are all supplied.
      return String::format(L"INSERT OR REPLACE INTO idata_%ls_%u %ls VALUES (?,?,?,?,?,?)", tier, targetId, UPSERT_COLUMNS);
   default:
      // ON CONFLICT needs a unique index or primary key on exactly item_id and bucket_start.
      return String::format(L"INSERT INTO idata_%ls_%u %ls VALUES (?,?,?,?,?,?) ON CONFLICT (item_id,bucket_start) DO UPDATE SET "
                            L"min_value=excluded.min_value,max_value=excluded.max_value,avg_value=excluded.avg_value,"
                            L"sample_count=excluded.sample_count",
                            tier, targetId, UPSERT_COLUMNS);
   }
}

// One aggregated row, used for both tiers; start is the inclusive beginning of the bucket in
// milliseconds.
struct Bucket
{
   int64_t start;
   double minimum;
   double maximum;
   double mean;
   int32_t count;
};

// The buckets of the item from start (included) to end; false when the
// query fails.
static bool ReadBuckets(db_handle_t *hdb, const String &query, uint32_t itemId, int64_t start, int64_t end, std::vector<Bucket> *buckets)
{
   db_statement_t *statement = DBPrepare(hdb, query.cstr());
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, itemId);
   DBBind(statement, 2, DB_SQLTYPE_BIGINT, start);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, end);
   db_result_t *result = DBSelectPrepared(statement);
   // No rows is a success with nothing added to buckets, and only a missing result is a failure.
   // RollUpHour depends on the difference: it moves the watermark past an empty range but not past
   // a failed query.
   if (result != nullptr)
   {
      int rows = DBGetNumRows(result);
      for (int row = 0; row < rows; row++)
         buckets->push_back({DBGetFieldInt64(result, row, 0), DBGetFieldDouble(result, row, 1), DBGetFieldDouble(result, row, 2),
                             DBGetFieldDouble(result, row, 3), DBGetFieldInt32(result, row, 4)});
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   return result != nullptr;
}

// With prepared false nothing was tried and both counts are 0, so a caller must look at prepared
// before it takes failed == 0 for success.
struct UpsertOutcome
{
   bool prepared;
   int written;
   int failed;
};

// Goes on after a failed bucket, so one bad row does not hold back the others. The table must
// exist already, which the callers see to with ensureAggregateTable.
static UpsertOutcome WriteBuckets(db_handle_t *hdb, const wchar_t *tier, const wchar_t *tierName, uint32_t targetId, uint32_t itemId,
                                  const std::vector<Bucket> &buckets)
{
   db_statement_t *statement = DBPrepare(hdb, UpsertStatement(tier, targetId).cstr(), true);
   if (statement == nullptr)
      return {false, 0, 0};
   UpsertOutcome outcome{true, 0, 0};
   for (const Bucket &bucket : buckets)
   {
      if (bucket.count <= 0)
         continue;
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, itemId);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, bucket.start);
      DBBind(statement, 3, DB_SQLTYPE_DOUBLE, bucket.minimum);
      DBBind(statement, 4, DB_SQLTYPE_DOUBLE, bucket.maximum);
      // A negative zero would be stored as "-0" by some drivers.
      DBBind(statement, 5, DB_SQLTYPE_DOUBLE, (bucket.mean == 0) ? 0.0 : bucket.mean);
      DBBind(statement, 6, DB_SQLTYPE_INTEGER, bucket.count);
      if (DBExecute(statement))
      {
         outcome.written++;
         continue;
      }
      outcome.failed++;
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 4, L"%ls UPSERT failed for DCI [%u] bucket %lld", tierName, itemId,
                      static_cast<long long>(bucket.start));
   }
   DBFreeStatement(statement);
   return outcome;
}

// The start is always on an hour boundary, since the upsert replaces the whole bucket. A watermark
// of 10:25, as the backfill can set it, gives 10:00; starting at 10:25 would leave earlier values
// out of that hour's row. Without a watermark only the last closed hour is taken: an end of 10:00
// gives 09:00.
static int64_t HourlyRollupStart(int64_t watermark, int64_t end)
{
   if (watermark > 0)
      return (watermark / AGGREGATE_HOUR_MS) * AGGREGATE_HOUR_MS;
   return (end > AGGREGATE_HOUR_MS) ? end - AGGREGATE_HOUR_MS : 0;
}

// Rolls up one item in the order read, write, advance, store. Each early return before the advance
// leaves the watermark where it was, so the next run covers the same range again.
static void RollUpHour(db_handle_t *hdb, db_statement_t *storeWatermark, DataCollectionTarget *target, DCItem *item, int64_t end)
{
   int64_t watermark = item->getAggregationWatermark();
   int64_t start = HourlyRollupStart(watermark, end);
   // A second run within the same hour ends here, before any query. As end lies on an hour
   // boundary, passing this test also means that the watermark is below end, so the advance
   // further down never moves it back.
   if (start >= end || !target->ensureAggregateTable(hdb, true))
      return;
   std::vector<Bucket> buckets;
   if (!ReadBuckets(hdb, HourlyBucketQuery(target->getId()), item->getId(), start, end, &buckets))
      return;
   // An item without values in the range skips the writing but still advances, otherwise every run
   // would scan the same empty and growing range.
   if (!buckets.empty())
   {
      UpsertOutcome outcome = WriteBuckets(hdb, L"1h", L"Hourly", target->getId(), item->getId(), buckets);
      if (!outcome.prepared)
         return;
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 7, L"Hourly rollup for DCI [%u] on %ls [%u]: %lld -> %lld (%d buckets)", item->getId(),
                      target->getName(), target->getId(), static_cast<long long>(start), static_cast<long long>(end), outcome.written);
      // The buckets that did get written are simply replaced when the range is repeated.
      if (outcome.failed > 0)
         return;
   }
   int64_t current = 0;
   // The comparison takes the watermark as it was read, not the rounded start: with 10:25 in the
   // item, passing 10:00 would not match.
   if (!item->tryAdvanceAggregationWatermark(watermark, end, &current))
   {
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 7, L"Watermark not advanced for DCI [%u]: start=%lld, new=%lld, current=%lld", item->getId(),
                      static_cast<long long>(watermark), static_cast<long long>(end), static_cast<long long>(current));
      return;
   }
   // Memory moves first and the row follows, so a refused advance never reaches the database.
   DBBind(storeWatermark, 1, DB_SQLTYPE_BIGINT, end);
   DBBind(storeWatermark, 2, DB_SQLTYPE_INTEGER, item->getId());
   DBExecute(storeWatermark);
}

void HourlyDataAggregationRollup(int64_t now)
{
   RunRollup(HOURLY_TIER, now,
             [](db_handle_t *hdb, int64_t end) -> std::optional<int>
             {
                // Prepared once and shared by all items of the run. Without it nothing is rolled
                // up, since the new watermarks could not be stored, and the empty result also
                // suppresses the completion message.
                db_statement_t *storeWatermark = DBPrepare(hdb, L"UPDATE items SET aggregation_watermark=? WHERE item_id=?", true);
                if (storeWatermark == nullptr)
                   return std::nullopt;
                int processed =
                    ForEachAggregationEligibleDCI(hdb, 1800, true,
                                                  [storeWatermark, end](db_handle_t *hdb, DataCollectionTarget *target, DCItem *item)
                                                  { RollUpHour(hdb, storeWatermark, target, item, end); });
                DBFreeStatement(storeWatermark);
                return processed;
             });
}

// A bucket start read by the query, or fallback when it fails or gives none.
static int64_t ReadBucketStart(db_handle_t *hdb, const wchar_t *format, uint32_t targetId, uint32_t itemId, int64_t fallback)
{
   // The format must take the target id first and the item id second, both as %u.
   String query = String::format(format, targetId, itemId);
   db_result_t *result = DBSelect(hdb, query.cstr());
   if (result == nullptr)
      return fallback;
   // MIN and MAX yield a row even when no bucket matches, so the fallback alone does not cover an
   // empty table; the callers also deal with a value of 0.
   int64_t value = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : fallback;
   DBFreeResult(result);
   return value;
}

// From a week before the newest daily bucket, or from the day of the
// oldest hourly bucket when there is no daily one yet.
static int64_t DailyRollupStart(db_handle_t *hdb, DataCollectionTarget *target, uint32_t itemId)
{
   // The daily tier keeps no watermark; its newest stored bucket tells where to resume. The table
   // has to be known to exist before it is queried.
   if (target->hasAggregateTable(false))
   {
      int64_t newest = ReadBucketStart(hdb, L"SELECT MAX(bucket_start) FROM idata_1d_%u WHERE item_id=%u", target->getId(), itemId, 0);
      // Going back a week lets hourly buckets that were written or corrected late still reach
      // their day. If the newest bucket is day 20, the run rebuilds from day 13 on. A newest
      // bucket in the first week after the epoch is held at 0.
      if (newest > 0)
         return std::max<int64_t>(newest - AGGREGATE_WEEK_MS, 0);
   }
   int64_t oldest = ReadBucketStart(hdb, L"SELECT MIN(bucket_start) FROM idata_1h_%u WHERE item_id=%u", target->getId(), itemId, 0);
   // Rounded down to the day so that the first daily bucket starts on a boundary like those that
   // follow.
   return std::max<int64_t>((oldest / AGGREGATE_DAY_MS) * AGGREGATE_DAY_MS, 0);
}

// Aggregates the item's hourly buckets up to end into daily ones. Nothing records how far it came,
// so a failed read or prepare just leaves the days to a later run.
static void RollUpDay(db_handle_t *hdb, DataCollectionTarget *target, DCItem *item, int64_t end)
{
   // Without an hourly table there is no source to read, and the daily table is not created for
   // nothing.
   if (!target->hasAggregateTable(true) || end <= 0)
      return;
   int64_t start = DailyRollupStart(hdb, target, item->getId());
   if (start >= end || !target->ensureAggregateTable(hdb, false))
      return;
   std::vector<Bucket> buckets;
   if (!ReadBuckets(hdb, DailyBucketQuery(target->getId()), item->getId(), start, end, &buckets) || buckets.empty())
      return;
   UpsertOutcome outcome = WriteBuckets(hdb, L"1d", L"Daily", target->getId(), item->getId(), buckets);
   if (outcome.prepared)
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 7, L"Daily rollup for DCI [%u] on %ls [%u]: %lld -> %lld (%d buckets)", item->getId(),
                      target->getName(), target->getId(), static_cast<long long>(start), static_cast<long long>(end), outcome.written);
}

void DailyDataAggregationRollup(int64_t now)
{
   RunRollup(DAILY_TIER, now,
             [](db_handle_t *hdb, int64_t end) -> std::optional<int>
             {
                // No watermark statement is prepared here, so unlike the hourly run this one
                // always has a count to report.
                return ForEachAggregationEligibleDCI(hdb, 43200, true,
                                                     [end](db_handle_t *hdb, DataCollectionTarget *target, DCItem *item)
                                                     { RollUpDay(hdb, target, item, end); });
             });
}
