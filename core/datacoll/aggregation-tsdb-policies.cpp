// The tiers on TimescaleDB: continuous aggregates per storage class whose
// refresh and retention policies follow the aggregation switch at each
// start-up. Only the storage-class layout has those aggregates; per-object
// tables on TimescaleDB are not aggregated at all.
#include "ovcore-datacoll.h"
#include "ovcore-datacoll-aggregation.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-thread-pools.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>

// At start-up UpdateTSDBAggregationPolicies compares the switch with what HasRefreshPolicies finds
// in the database and attaches, renews or removes policies. On first activation it can queue
// BackfillTSDBAggregates, which refreshes the whole history of each aggregate and attaches the
// policies only when all refreshes succeeded. The presence of a refresh policy is thus the record
// that activation finished, and no metadata marker is needed. The statement builders only produce
// SQL text, which RunAll or RefreshAggregate then executes.
static constexpr int REFRESH_ATTEMPTS = 3;
static constexpr uint32_t REFRESH_RETRY_DELAY = 60;

static String AggregateName(bool hourly, int storageClass)
{
   return String::format(L"idata_%ls_sc_%ls", hourly ? L"1h" : L"1d", StorageClassName(storageClass));
}

// Removes before adding, because adding a policy where one with other settings exists does not
// change it; if_exists lets the removal pass on the first activation. With 30 and 600 the hourly
// policy refreshes from 30 days ago to 1 hour ago every 600 seconds. The end offset is one bucket
// wide and keeps the bucket still being filled out of the refresh.
static void AddRefreshPolicy(std::vector<String> *statements, bool hourly, int storageClass, int32_t startOffset, int32_t interval)
{
   String name = AggregateName(hourly, storageClass);
   statements->push_back(String::format(L"SELECT remove_continuous_aggregate_policy('%ls', if_exists => true)", name.cstr()));
   statements->push_back(String::format(L"SELECT add_continuous_aggregate_policy('%ls', start_offset => INTERVAL '%d days', end_offset => "
                                        L"INTERVAL '%ls', schedule_interval => INTERVAL '%d seconds')",
                                        name.cstr(), startOffset, hourly ? L"1 hour" : L"1 day", interval));
}

// The same removal first, so that a changed retention setting takes effect.
static void AddRetentionPolicy(std::vector<String> *statements, bool hourly, int storageClass, int32_t retention)
{
   String name = AggregateName(hourly, storageClass);
   statements->push_back(String::format(L"SELECT remove_retention_policy('%ls', if_exists => true)", name.cstr()));
   statements->push_back(String::format(L"SELECT add_retention_policy('%ls', drop_after => INTERVAL '%d days')", name.cstr(), retention));
}

// Gives eight statements per storage class, a removal and an addition for each of four policies.
// They must run in this order, as each addition relies on the removal just before it.
std::vector<String> TSDBPolicyAttachStatements(int32_t refreshStartOffset, int32_t refreshInterval, int32_t hourlyRetention,
                                               int32_t dailyRetention)
{
   std::vector<String> statements;
   for (int storageClass = 0; storageClass < DCI_STORAGE_CLASS_COUNT; storageClass++)
   {
      AddRefreshPolicy(&statements, true, storageClass, refreshStartOffset, refreshInterval);
      AddRefreshPolicy(&statements, false, storageClass, refreshStartOffset, refreshInterval);
      AddRetentionPolicy(&statements, true, storageClass, hourlyRetention);
      AddRetentionPolicy(&statements, false, storageClass, dailyRetention);
   }
   return statements;
}

// Covers the refresh policies only. The retention policies stay, so aggregated data already stored
// keeps expiring after the switch is turned off.
std::vector<String> TSDBRefreshPolicyRemovalStatements()
{
   std::vector<String> statements;
   for (int storageClass = 0; storageClass < DCI_STORAGE_CLASS_COUNT; storageClass++)
      for (bool hourly : {true, false})
         statements.push_back(String::format(L"SELECT remove_continuous_aggregate_policy('%ls', if_exists => true)",
                                             AggregateName(hourly, storageClass).cstr()));
   return statements;
}

// A start of NULL means no lower bound, which reaches history older than the start offset of the
// policies. This procedure cannot run inside a transaction block, so the connection must not have
// one open.
String TSDBAggregateRefreshStatement(bool hourly, int storageClass)
{
   return String::format(L"CALL refresh_continuous_aggregate('%ls', NULL, now())", AggregateName(hourly, storageClass).cstr());
}

// Goes on after a failed statement and reports nothing to the caller.
static void RunAll(db_handle_t *hdb, const std::vector<String> &statements)
{
   for (const String &statement : statements)
      DBQuery(hdb, statement.cstr());
}

void AttachTSDBAggregationPolicies(db_handle_t *hdb)
{
   RunAll(hdb, TSDBPolicyAttachStatements(ConfigReadInt(L"DataCollection.Aggregation.TSDB.RefreshStartOffset", 30),
                                          ConfigReadInt(L"DataCollection.Aggregation.TSDB.RefreshScheduleInterval", 600),
                                          ConfigReadInt(L"DataCollection.Aggregation.DefaultHourlyRetentionTime", 365),
                                          ConfigReadInt(L"DataCollection.Aggregation.DefaultDailyRetentionTime", 1825)));
}

// False when every attempt failed or shutdown came during a wait.
static bool RefreshAggregate(db_handle_t *hdb, const String &statement)
{
   for (int attempt = 1;; attempt++)
   {
      if (DBQuery(hdb, statement.cstr()))
         return true;
      // Tested before the wait, so the last failure returns at once: three attempts have at most
      // two waits of 60 seconds between them.
      if (attempt == REFRESH_ATTEMPTS)
         return false;
      ovlog_write_tag(OVLOG_WARNING, AGGREGATION_LOG_TAG, L"Continuous aggregate refresh failed (attempt %d of %d), retry in 60 seconds",
                      attempt, REFRESH_ATTEMPTS);
      if (SleepAndCheckForShutdown(REFRESH_RETRY_DELAY))
         return false;
   }
}

static bool RefreshAllAggregates(db_handle_t *hdb)
{
   // The hourly aggregates of all classes come before the daily ones. The first one that cannot be
   // refreshed ends the whole pass, and shutdown is checked before each since a single refresh can
   // take long.
   for (bool hourly : {true, false})
      for (int storageClass = 0; storageClass < DCI_STORAGE_CLASS_COUNT; storageClass++)
         if (IsShutdownInProgress() || !RefreshAggregate(hdb, TSDBAggregateRefreshStatement(hourly, storageClass)))
            return false;
   return true;
}

// Runs as a pool task with a connection of its own. After an interruption no policy has been
// attached here, so the next start-up again finds none and queues the backfill from the beginning;
// ranges already refreshed are just refreshed again.
void BackfillTSDBAggregates()
{
   ovlog_write_tag(OVLOG_INFO, AGGREGATION_LOG_TAG, L"Backfilling TSDB continuous aggregates");
   PooledConnection db;
   if (db.get() != nullptr && RefreshAllAggregates(db.get()))
   {
      AttachTSDBAggregationPolicies(db.get());
      ovlog_write_tag(OVLOG_INFO, AGGREGATION_LOG_TAG,
                      L"TSDB continuous aggregate backfill complete, refresh and retention policies attached");
      return;
   }
   ovlog_write_tag(
       IsShutdownInProgress() ? OVLOG_INFO : OVLOG_ERROR, AGGREGATION_LOG_TAG,
       L"TSDB continuous aggregate backfill interrupted; refresh policies not attached, backfill will restart at next server startup");
}

// One aggregate, the hourly one of the default class, stands for all of them. A failed query
// counts as no policies.
static bool HasRefreshPolicies(db_handle_t *hdb)
{
   db_result_t *result =
       DBSelect(hdb, L"SELECT count(*) FROM timescaledb_information.jobs WHERE proc_name='policy_refresh_continuous_aggregate' AND "
                     L"hypertable_name='idata_1h_sc_default'");
   if (result == nullptr)
      return false;
   bool found = (DBGetNumRows(result) > 0) && (DBGetFieldInt32(result, 0, 0) >= 1);
   DBFreeResult(result);
   return found;
}

void UpdateTSDBAggregationPolicies()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB || CurrentStorageLayout() != StorageLayout::StorageClasses)
      return;
   bool enabled = ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false);
   PooledConnection db;
   if (db.get() == nullptr)
      return;
   bool attached = HasRefreshPolicies(db.get());
   // Already active: the policies are attached again at every start-up so that changed offsets,
   // intervals and retention times are picked up.
   if (enabled && attached)
   {
      AttachTSDBAggregationPolicies(db.get());
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 1, L"TSDB aggregation enabled%ls", L"");
   }
   else if (enabled)
   {
      // Without the backfill the policies start right away, and they refresh only from their start
      // offset on, not the older history.
      if (ConfigReadBoolean(L"DataCollection.Aggregation.BackfillOnEnable", true))
         ThreadPoolExecuteTask(g_mainThreadPool, BackfillTSDBAggregates);
      else
         AttachTSDBAggregationPolicies(db.get());
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 1, L"TSDB aggregation enabled%ls", L" (initial activation)");
   }
   else if (attached)
   {
      RunAll(db.get(), TSDBRefreshPolicyRemovalStatements());
      ovlog_debug_tag(AGGREGATION_LOG_TAG, 1, L"TSDB aggregation refresh policies detached");
   }
}
