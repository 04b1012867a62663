// A manager thread finds the targets that still have old-layout tables,
// every five seconds, and hands each to a worker of the "V5MIGRATE" pool.
// A worker copies an old table in batches of whole item ids, keeping rows
// the current table already has, so a pass cut short by a failure or a
// shutdown can start again from the first item id and lose nothing.
#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-migration.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-target-indexes.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-index.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <atomic>

static const wchar_t MIGRATION_TAG[] = L"dc.v5migrate";

// Rows of the old table a batch starts with; it then runs to the end of
// the last item id among them.
static constexpr int MIGRATION_BATCH_ROWS = 50000;

static std::atomic<int32_t> s_pauseRequests{0};
static std::atomic<bool> s_pausedByOperator{false};
static std::atomic<bool> s_active{false};
static std::atomic<int32_t> s_workers{0};
static std::atomic<int32_t> s_busyWorkers{0};
static std::atomic<int32_t> s_remainingObjects{0};
static std::atomic<int32_t> s_completedObjects{0};
static THREAD s_manager = INVALID_THREAD_HANDLE;

static bool HasV5Tables(NetObj *object)
{
   if (!object->isDataCollectionTarget())
      return false;
   auto target = static_cast<DataCollectionTarget *>(object);
   return target->hasV5DataTable() || target->hasV5TableDataTable();
}

static bool AnyTargetHasV5Tables()
{
   for (ObjectIndex *index : DataCollectionTargetIndexes())
      if (index->find(HasV5Tables) != nullptr)
         return true;
   return false;
}

static void LogPauseRequests(const wchar_t *format, int32_t count)
{
   ovlog_debug_tag(MIGRATION_TAG, 2, format, count);
}

// At a batch boundary: waits while anyone holds a pause.
static void PassPauseGate()
{
   if (s_pauseRequests.load() <= 0)
      return;
   ovlog_debug_tag(MIGRATION_TAG, 1, L"V5 data migration worker paused");
   while (s_pauseRequests.load() > 0 && !SleepAndCheckForShutdown(1))
      ;
   ovlog_debug_tag(MIGRATION_TAG, 1, L"V5 data migration worker resumed (%ls)", IsShutdownInProgress() ? L"shutdown" : L"pause released");
}

static uint64_t QueuedDatabaseWork()
{
   return GetDBWriterSQLQueueSize() + GetIDataWriterQueueSize();
}

// The value writers stay ahead: the migration waits while their queues are
// long.
static void ThrottleOnWriterQueues()
{
   uint64_t high = ConfigReadULong(L"Housekeeper.Throttle.HighWatermark", 250000);
   if (high == 0)
      return;
   uint64_t low = ConfigReadULong(L"Housekeeper.Throttle.LowWatermark", 50000);
   uint64_t size = QueuedDatabaseWork();
   if (size < high)
      return;
   ovlog_debug_tag(MIGRATION_TAG, 1, L"V5 data migration paused (queue size %llu, high watermark %llu, low watermark %llu)",
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(high), static_cast<unsigned long long>(low));
   while (size > low && !SleepAndCheckForShutdown(30))
      size = QueuedDatabaseWork();
   ovlog_debug_tag(MIGRATION_TAG, 1, L"V5 data migration resumed (queue size %llu)", static_cast<unsigned long long>(size));
}

static String BatchEndQuery(const wchar_t *prefix, uint32_t objectId, uint32_t lastId)
{
   const wchar_t *format = (g_dbSyntax == DB_SYNTAX_MYSQL || g_dbSyntax == DB_SYNTAX_PGSQL || g_dbSyntax == DB_SYNTAX_SQLITE)
                               ? L"SELECT item_id FROM %ls_v5_%u WHERE item_id>%u ORDER BY item_id LIMIT 1 OFFSET %d"
                               : L"SELECT item_id FROM %ls_v5_%u WHERE item_id>%u ORDER BY item_id OFFSET %d ROWS FETCH NEXT 1 ROWS ONLY";
   return String::format(format, prefix, objectId, lastId, MIGRATION_BATCH_ROWS - 1);
}

// Rows the current table already has (same item and time) stay as they are.
static String CopyStatement(const wchar_t *prefix, uint32_t objectId, const wchar_t *values, const wchar_t *condition)
{
   String timestamp = V5TimestampInMilliseconds(g_dbSyntax, String::format(L"%ls_timestamp", prefix).cstr());
   const wchar_t *ts = timestamp.cstr();
   if (g_dbSyntax == DB_SYNTAX_MYSQL)
      return String::format(L"INSERT IGNORE INTO %ls_%u (item_id,%ls_timestamp,%ls) SELECT item_id,%ls,%ls FROM %ls_v5_%u%ls", prefix, objectId,
                            prefix, values, ts, values, prefix, objectId, condition);
   if (g_dbSyntax == DB_SYNTAX_PGSQL || g_dbSyntax == DB_SYNTAX_SQLITE)
      return String::format(L"INSERT INTO %ls_%u (item_id,%ls_timestamp,%ls) SELECT item_id,%ls,%ls FROM %ls_v5_%u%ls ON CONFLICT DO NOTHING", prefix,
                            objectId, prefix, values, ts, values, prefix, objectId, condition);
   return String::format(L"INSERT INTO %ls_%u (item_id,%ls_timestamp,%ls) SELECT item_id,%ls_timestamp,%ls FROM (SELECT item_id,%ls AS "
                         L"%ls_timestamp,%ls,ROW_NUMBER() OVER (PARTITION BY item_id,%ls ORDER BY %ls_timestamp) AS rn FROM %ls_v5_%u%ls) sub "
                         L"WHERE rn=1 AND NOT EXISTS (SELECT 1 FROM %ls_%u d WHERE d.item_id=sub.item_id AND d.%ls_timestamp=sub.%ls_timestamp)",
                         prefix, objectId, prefix, values, prefix, values, ts, prefix, values, ts, prefix, prefix, objectId, condition, prefix,
                         objectId, prefix, prefix);
}

enum class BatchEnd
{
   BOUNDED, // the batch ends at the item id found
   LAST,    // no row beyond the batch: it runs to the end
   FAILED
};

static BatchEnd FindBatchEnd(db_handle_t *hdb, const wchar_t *prefix, uint32_t objectId, uint32_t lastId, uint32_t *endId)
{
   db_result_t *result = DBSelect(hdb, BatchEndQuery(prefix, objectId, lastId).cstr());
   if (result == nullptr)
      return BatchEnd::FAILED;
   BatchEnd end = BatchEnd::LAST;
   if (DBGetNumRows(result) > 0)
   {
      *endId = DBGetFieldUInt32(result, 0, 0);
      end = BatchEnd::BOUNDED;
   }
   DBFreeResult(result);
   return end;
}

// One batch on a connection of its own; false ends the work on the table
// for this pass (the last batch done, or a failure).
static bool MigrateBatch(DataCollectionTarget &target, bool tableData, uint32_t *lastId)
{
   const wchar_t *prefix = tableData ? L"tdata" : L"idata";
   const wchar_t *values = tableData ? L"tdata_value" : L"idata_value,raw_value";
   uint32_t objectId = target.getId();
   s_busyWorkers++;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t endId = 0;
   BatchEnd end = FindBatchEnd(hdb, prefix, objectId, *lastId, &endId);
   bool more = false;
   if (end != BatchEnd::FAILED)
   {
      String condition = (end == BatchEnd::LAST) ? String::format(L" WHERE item_id>%u", *lastId)
                                                 : String::format(L" WHERE item_id>%u AND item_id<=%u", *lastId, endId);
      bool copied = DBQuery(hdb, CopyStatement(prefix, objectId, values, condition.cstr()).cstr());
      if (copied && end == BatchEnd::LAST)
         target.deleteV5DataTable(hdb, tableData, L"migration complete");
      more = copied && (end == BatchEnd::BOUNDED);
      *lastId = endId;
   }
   DBConnectionPoolReleaseConnection(hdb);
   s_busyWorkers--;
   return more;
}

static void MigrateV5Data(DataCollectionTarget &target, bool tableData)
{
   uint32_t lastId = 0;
   while (!IsShutdownInProgress() && MigrateBatch(target, tableData, &lastId))
   {
      ThrottleOnWriterQueues();
      PassPauseGate();
   }
}

static void V5DataMigrationWorker(const std::shared_ptr<NetObj> &object)
{
   auto &target = static_cast<DataCollectionTarget &>(*object);
   PassPauseGate();
   if (!IsShutdownInProgress() && target.hasV5DataTable())
      MigrateV5Data(target, false);
   PassPauseGate();
   if (!IsShutdownInProgress() && target.hasV5TableDataTable())
      MigrateV5Data(target, true);
   if (!target.hasV5DataTable() && !target.hasV5TableDataTable())
      s_completedObjects++;
   s_remainingObjects--;
}

// A third of the database connections, at most eight workers.
static int MigrationPoolSize()
{
   int connections = ConfigReadInt(L"DBConnectionPool.MaxSize", 30);
   return (connections < 6) ? 2 : std::min(connections / 3, 8);
}

static void WaitForPass(ThreadPool *pool)
{
   ThreadPoolInfo info;
   do
   {
      if (SleepAndCheckForShutdown(1))
         return;
      ThreadPoolGetInfo(pool, &info);
   } while (info.activeRequests > 0);
   ovlog_debug_tag(MIGRATION_TAG, 5, L"Batch completed");
}

// False when nothing is left to migrate or shutdown began.
static bool RunMigrationPass(ThreadPool *pool)
{
   PassPauseGate();
   if (IsShutdownInProgress())
      return false;
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets(HasV5Tables);
   s_remainingObjects = targets.size();
   if (targets.isEmpty())
   {
      ovlog_write_tag(OVLOG_INFO, MIGRATION_TAG, L"All v5 data migration completed");
      return false;
   }
   ovlog_debug_tag(MIGRATION_TAG, 5, L"Starting data migration batch (%d objects)", targets.size());
   for (int i = 0; i < targets.size(); i++)
   {
      std::shared_ptr<NetObj> target = targets.getShared(i);
      ThreadPoolExecute(pool, [target]() { V5DataMigrationWorker(target); });
   }
   WaitForPass(pool);
   return !IsShutdownInProgress();
}

static void V5DataMigrationManager()
{
   ovlog_debug_tag(MIGRATION_TAG, 1, L"V5 data migration manager started");
   int size = MigrationPoolSize();
   ThreadPool *pool = ThreadPoolCreate(L"V5MIGRATE", size, size);
   s_workers = size;
   while (!SleepAndCheckForShutdown(5) && RunMigrationPass(pool))
      ;
   ThreadPoolDestroy(pool);
   s_active = false;
   ovlog_debug_tag(MIGRATION_TAG, 1, L"V5 data migration manager stopped");
}

void StartV5DataMigration()
{
   if (IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      return;
   if (!AnyTargetHasV5Tables())
   {
      ovlog_write_tag(OVLOG_INFO, MIGRATION_TAG, L"No v5 data tables found, skipping migration");
      return;
   }
   // Set before the thread runs, so that a housekeeper run starting at
   // once already sees the migration and pauses it.
   s_active = true;
   s_manager = ThreadCreateEx(V5DataMigrationManager);
}

void ShutdownV5DataMigration()
{
   if (s_manager == INVALID_THREAD_HANDLE)
      return;
   ThreadJoin(s_manager);
   s_manager = INVALID_THREAD_HANDLE;
}

bool IsV5DataMigrationActive()
{
   return s_active.load();
}

void RequestV5DataMigrationPause()
{
   LogPauseRequests(L"V5 data migration pause requested (%d active requests)", ++s_pauseRequests);
}

void ReleaseV5DataMigrationPause()
{
   LogPauseRequests(L"V5 data migration pause request released (%d active requests)", --s_pauseRequests);
}

bool PauseV5DataMigration()
{
   if (s_pausedByOperator.exchange(true))
      return false;
   RequestV5DataMigrationPause();
   ovlog_write_tag(OVLOG_INFO, MIGRATION_TAG, L"V5 data migration paused by operator");
   return true;
}

bool ResumeV5DataMigration()
{
   if (!s_pausedByOperator.exchange(false))
      return false;
   ReleaseV5DataMigrationPause();
   ovlog_write_tag(OVLOG_INFO, MIGRATION_TAG, L"V5 data migration resumed by operator");
   return true;
}

bool IsV5DataMigrationPauseRequested()
{
   return s_pauseRequests.load() > 0;
}

bool IsV5DataMigrationPausedByOperator()
{
   return s_pausedByOperator.load();
}

V5DataMigrationStatus GetV5DataMigrationStatus()
{
   return V5DataMigrationStatus{s_workers.load(), s_busyWorkers.load(), s_remainingObjects.load(), s_completedObjects.load()};
}
