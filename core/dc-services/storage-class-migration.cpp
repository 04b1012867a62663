// Moving an item's collected history to the tables of its new storage class
// when its retention changes (TimescaleDB, one table per class): a queue of
// tasks kept in dc_storage_class_migrations and copied batch by batch from
// the housekeeper, each batch committed together with the task's progress,
// so a stopped run resumes after the last row it committed.
#include "ovcore-dc-services.h"
#include "ovcore-dc-services-storage-class.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"

#include <ovarray.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <atomic>
#include <ctime>
#include <string>

// Runs a shared list of copy tasks that mirrors the open rows of its table.
// InitStorageClassMigration clears the stop flag and fills the list, so it comes first.
// QueueStorageClassMigration then adds or retargets tasks, while ProcessStorageClassMigrations
// takes pending ones in list order and hands each to RunTask, which calls CopyBatch until no row
// is left, a batch fails or a stop is asked for. Both sides meet in s_tasks under s_tasksLock: a
// pending task can still get another target, a running one keeps its tables. Source rows are read
// and not deleted here.
#define DEBUG_TAG L"dc.migration"

namespace
{
// A row of the task table in memory. The defaults equal the constants CreateTask inserts, so a new
// task and its row agree without a second write.
struct StorageClassMigrationTask
{
   uint32_t id = 0;
   uint32_t dciId = 0;
   // L'T' selects the tdata tables; every other value is handled as an item of the idata tables.
   wchar_t dciType = L'I';
   DCObjectStorageClass oldClass = DCObjectStorageClass::DEFAULT;
   DCObjectStorageClass newClass = DCObjectStorageClass::DEFAULT;
   // L'P' is pending, L'R' running, L'C' completed and L'F' failed. Only rows in the first two
   // states are loaded at start, so a failed task is not taken up again.
   wchar_t status = L'P';
   time_t createTime = 0;
   time_t startTime = 0;
   time_t endTime = 0;
   // Time stamp in milliseconds of the last row committed. The next batch takes strictly later
   // rows, so this may advance only after a commit, or rows would be passed over.
   int64_t lastProcessedTimestamp = 0;
   // Counts the source rows covered by committed batches, including those the destination already
   // held.
   int32_t recordsCopied = 0;
   wchar_t errorMessage[256] = L"";
};

constexpr uint32_t TASK_PAUSE_MS = 1000;
constexpr uint32_t QUEUE_CONNECTION_WAIT_MS = 5000;
constexpr uint32_t PAUSE_STEP_MS = 100;

ObjectArray<StorageClassMigrationTask> s_tasks(16, 16, Ownership::True);
// Guards the list and each task's status and newClass, which queuing reads or changes while a task
// may be running. CopyBatch updates the progress fields without it.
Mutex s_tasksLock;
// Atomic because the copy loop and the pause poll it without taking s_tasksLock.
std::atomic<bool> s_shutdown(false);

bool StopRequested()
{
   return s_shutdown.load() || IsShutdownInProgress();
}

// Reverse of CodeOfClass, so the two must change together: BELOW_180 is stored as "1" and read
// back from L'1'. Any code not listed, L'D' and the 0 of an empty field included, gives DEFAULT.
DCObjectStorageClass ClassFromCode(wchar_t code)
{
   switch (code)
   {
      case L'7':
         return DCObjectStorageClass::BELOW_7;
      case L'3':
         return DCObjectStorageClass::BELOW_30;
      case L'9':
         return DCObjectStorageClass::BELOW_90;
      case L'1':
         return DCObjectStorageClass::BELOW_180;
      case L'O':
         return DCObjectStorageClass::OTHER;
      default:
         return DCObjectStorageClass::DEFAULT;
   }
}

const wchar_t *CodeOfClass(DCObjectStorageClass storageClass)
{
   switch (storageClass)
   {
      case DCObjectStorageClass::BELOW_7:
         return L"7";
      case DCObjectStorageClass::BELOW_30:
         return L"3";
      case DCObjectStorageClass::BELOW_90:
         return L"9";
      case DCObjectStorageClass::BELOW_180:
         return L"1";
      case DCObjectStorageClass::OTHER:
         return L"O";
      default:
         return L"D";
   }
}

// The enum's numeric value is the index into the names of StorageClassName, so the two orders must
// match: the result is not only logged but also becomes the suffix of the tables copied from and
// to.
const wchar_t *ClassName(DCObjectStorageClass storageClass)
{
   return StorageClassName(static_cast<int>(storageClass));
}

wchar_t FirstCharacter(db_result_t *result, int row, int column)
{
   // Room for one character and its terminator; it starts empty, so an empty field yields 0.
   wchar_t text[2] = L"";
   DBGetField(result, row, column, text, 2);
   return text[0];
}

StorageClassMigrationTask *TaskFromRow(db_result_t *result, int row)
{
   // The column numbers follow the SELECT in InitStorageClassMigration. Column 5, the stored
   // status, is skipped because the task is pending again whatever the row says. The list takes
   // ownership when the caller adds the task.
   auto task = new StorageClassMigrationTask();
   task->id = DBGetFieldUInt32(result, row, 0);
   task->dciId = DBGetFieldUInt32(result, row, 1);
   task->dciType = FirstCharacter(result, row, 2);
   task->oldClass = ClassFromCode(FirstCharacter(result, row, 3));
   task->newClass = ClassFromCode(FirstCharacter(result, row, 4));
   // A run the process stopped during resumes from its last committed batch.
   task->status = L'P';
   task->createTime = static_cast<time_t>(DBGetFieldUInt32(result, row, 6));
   task->startTime = static_cast<time_t>(DBGetFieldUInt32(result, row, 7));
   task->endTime = static_cast<time_t>(DBGetFieldUInt32(result, row, 8));
   task->lastProcessedTimestamp = DBGetFieldInt64(result, row, 9);
   task->recordsCopied = DBGetFieldInt32(result, row, 10);
   DBGetField(result, row, 11, task->errorMessage, 256);
   return task;
}

// The task's progress as it stands, bound and ready to run; null when it
// cannot be prepared.
db_statement_t *PrepareTaskProgress(db_handle_t *hdb, const StorageClassMigrationTask &task)
{
   db_statement_t *stmt = DBPrepareCached(hdb, L"UPDATE dc_storage_class_migrations SET status=?,start_time=?,end_time=?,last_processed_timestamp=?,"
                                         L"records_copied=?,error_message=? WHERE id=?");
   if (stmt == nullptr)
      return nullptr;
   // This array ends with the function while the statement is executed by the caller, hence the
   // transient binding; the class codes elsewhere are literals and are bound as static.
   wchar_t status[2] = {task.status, 0};
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, status, DB_BIND_TRANSIENT);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(task.startTime));
   DBBind(stmt, 3, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(task.endTime));
   DBBind(stmt, 4, DB_SQLTYPE_BIGINT, task.lastProcessedTimestamp);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, task.recordsCopied);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, task.errorMessage, DB_BIND_TRANSIENT, 255);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, task.id);
   return stmt;
}

bool WriteTaskProgress(db_handle_t *hdb, const StorageClassMigrationTask &task)
{
   db_statement_t *stmt = PrepareTaskProgress(hdb, task);
   if (stmt == nullptr)
      return false;
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// Writes the target alone, which the progress UPDATE never touches, so neither statement can
// overwrite the other's columns.
bool WriteTaskTarget(db_handle_t *hdb, uint32_t taskId, DCObjectStorageClass newClass)
{
   db_statement_t *stmt = DBPrepare(hdb, L"UPDATE dc_storage_class_migrations SET new_storage_class=? WHERE id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, CodeOfClass(newClass), DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, taskId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// A new pending task in the table and the list; 0 when its row cannot be written.
uint32_t CreateTask(db_handle_t *hdb, uint32_t dciId, wchar_t dciType, DCObjectStorageClass oldClass, DCObjectStorageClass newClass)
{
   // The caller must hold s_tasksLock, as the new task is added to s_tasks below. An id of 0 means
   // none could be had, and no row is written.
   uint32_t id = CreateUniqueId(IDG_STORAGE_CLASS_MIGRATION);
   if (id == 0)
      return 0;
   time_t now = time(nullptr);
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO dc_storage_class_migrations (id,dci_id,dci_type,old_storage_class,new_storage_class,status,"
                                         L"create_time,start_time,end_time,last_processed_timestamp,records_copied,error_message) "
                                         L"VALUES (?,?,?,?,?,?,?,0,0,0,0,'')");
   bool success = false;
   if (stmt != nullptr)
   {
      wchar_t type[2] = {dciType, 0};
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, dciId);
      DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, type, DB_BIND_TRANSIENT);
      DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, CodeOfClass(oldClass), DB_BIND_STATIC);
      DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, CodeOfClass(newClass), DB_BIND_STATIC);
      DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, L"P", DB_BIND_STATIC);
      DBBind(stmt, 7, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(now));
      success = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   // The task joins the list only once its row exists, because later progress updates find the row
   // by id and a restart knows only what the table holds.
   if (!success)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Failed to insert migration task for DCI %u", dciId);
      return 0;
   }
   auto task = new StorageClassMigrationTask();
   task->id = id;
   task->dciId = dciId;
   task->dciType = dciType;
   task->oldClass = oldClass;
   task->newClass = newClass;
   task->createTime = now;
   s_tasks.add(task);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Created migration task %u for DCI %u", id, dciId);
   return id;
}

// The class tables and time stamp column of one task, fixed when its run starts.
struct MigrationTables
{
   // Must stay the first member: members are initialised in the order of declaration, and the
   // initialisers of the other three read it.
   bool table;
   std::wstring source;
   std::wstring destination;
   const wchar_t *timestampColumn;

   // For dciType L'T' and classes named "30" and "90" this gives tdata_sc_30, tdata_sc_90 and
   // tdata_timestamp.
   MigrationTables(wchar_t dciType, DCObjectStorageClass from, DCObjectStorageClass to)
       : table(dciType == L'T'), source(std::wstring(table ? L"tdata_sc_" : L"idata_sc_") + ClassName(from)),
         destination(std::wstring(table ? L"tdata_sc_" : L"idata_sc_") + ClassName(to)),
         timestampColumn(table ? L"tdata_timestamp" : L"idata_timestamp")
   {
   }
};

// Tells RunTask how to go on: another batch after Copied, the end of the data on NoRows, the end
// of the task on Failed. A short batch is still Copied; 2500 rows with a batch size of 1000 give
// batches of 1000, 1000 and 500, and a fourth call finds none.
enum class BatchOutcome
{
   Copied,
   NoRows,
   Failed
};

// The columns copied, in the order of both class tables.
const wchar_t *CopiedColumns(const MigrationTables &tables)
{
   return tables.table ? L"item_id, tdata_timestamp, tdata_value" : L"item_id, idata_timestamp, idata_value, raw_value";
}

// How many rows follow the task's last time stamp, at most batchSize, and
// the time stamp of the last of them; false when the query fails.
bool MeasureBatch(db_handle_t *hdb, const MigrationTables &tables, const StorageClassMigrationTask &task, int batchSize, int *count,
                  int64_t *lastTimestamp)
{
   wchar_t query[512];
   // Table and column names cannot be bound as parameters, so they are formatted in, while the
   // values are bound. ORDER BY inside the subquery makes LIMIT take the earliest rows; without it
   // max(ts) could lie beyond rows not chosen.
   swprintf(query, 512,
            L"SELECT count(*), max(ts) FROM (SELECT timestamptz_to_ms(%ls) AS ts FROM %ls WHERE item_id=? AND %ls > ms_to_timestamptz(?) ORDER BY %ls LIMIT ?) batch",
            tables.timestampColumn, tables.source.c_str(), tables.timestampColumn, tables.timestampColumn);
   db_statement_t *select = DBPrepareCached(hdb, query);
   if (select == nullptr)
      return false;
   DBBind(select, 1, DB_SQLTYPE_INTEGER, task.dciId);
   DBBind(select, 2, DB_SQLTYPE_BIGINT, task.lastProcessedTimestamp);
   DBBind(select, 3, DB_SQLTYPE_INTEGER, batchSize);
   // An empty batch still returns one row, with count 0 and a null max(ts), so the time stamp is
   // read only when the count is positive.
   db_result_t *result = DBSelectPrepared(select);
   DBFreeStatement(select);
   if (result == nullptr)
      return false;
   *count = (DBGetNumRows(result) > 0) ? DBGetFieldInt32(result, 0, 0) : 0;
   *lastTimestamp = (*count > 0) ? DBGetFieldInt64(result, 0, 1) : task.lastProcessedTimestamp;
   DBFreeResult(result);
   return true;
}

// The rows of the batch copied by the database itself: those after the
// task's last time stamp up to the batch's last one, which are the batch,
// as an item has one row per time stamp. Rows already there are kept.
db_statement_t *PrepareBatchCopy(db_handle_t *hdb, const MigrationTables &tables, const StorageClassMigrationTask &task, int64_t lastTimestamp)
{
   wchar_t query[640];
   // The same column list serves INSERT and SELECT, as values are matched by position. The lower
   // bound is exclusive and the upper inclusive, so neighbouring batches neither overlap nor leave
   // a gap.
   swprintf(query, 640,
            L"INSERT INTO %ls (%ls) SELECT %ls FROM %ls WHERE item_id=? AND %ls > ms_to_timestamptz(?) AND %ls <= ms_to_timestamptz(?) ON CONFLICT (item_id, %ls) DO NOTHING",
            tables.destination.c_str(), CopiedColumns(tables), CopiedColumns(tables), tables.source.c_str(), tables.timestampColumn,
            tables.timestampColumn, tables.timestampColumn);
   db_statement_t *copy = DBPrepareCached(hdb, query);
   if (copy == nullptr)
      return nullptr;
   DBBind(copy, 1, DB_SQLTYPE_INTEGER, task.dciId);
   DBBind(copy, 2, DB_SQLTYPE_BIGINT, task.lastProcessedTimestamp);
   DBBind(copy, 3, DB_SQLTYPE_BIGINT, lastTimestamp);
   return copy;
}

// Copies the rows after the task's last time stamp, at most batchSize of
// them, and records the progress in the same transaction. The rows never
// leave the database: one statement copies the batch between the class
// tables, which lie in the same database.
BatchOutcome CopyBatch(db_handle_t *hdb, const MigrationTables &tables, StorageClassMigrationTask *task, int batchSize, int *rowsInBatch)
{
   // With a last time stamp of 5000, a batch size of 3 and rows at 6000, 7000, 8000 and 9000, the
   // measured count is 3 and the last time stamp 8000. The copy takes rows above 5000 up to 8000,
   // and the next call starts above 8000.
   int count;
   int64_t lastTimestamp;
   if (!MeasureBatch(hdb, tables, *task, batchSize, &count, &lastTimestamp))
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Migration select failed for DCI %u", task->dciId);
      wcscpy(task->errorMessage, L"SELECT query failed");
      return BatchOutcome::Failed;
   }
   *rowsInBatch = count;
   if (count == 0)
      return BatchOutcome::NoRows;

   db_statement_t *copy = PrepareBatchCopy(hdb, tables, *task, lastTimestamp);
   if (copy == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Migration INSERT prepare failed for DCI %u", task->dciId);
      wcscpy(task->errorMessage, L"INSERT prepare failed");
      return BatchOutcome::Failed;
   }
   // The advance is made on a copy, so after a failed transaction the task still holds the last
   // committed position, which RunTask then writes with the failure.
   StorageClassMigrationTask progress = *task;
   progress.lastProcessedTimestamp = lastTimestamp;
   progress.recordsCopied += count;
   // Prepared before DBBegin, so a failure to prepare leaves no transaction open.
   db_statement_t *progressUpdate = PrepareTaskProgress(hdb, progress);
   bool success = (progressUpdate != nullptr) && DBBegin(hdb);
   // The chain stops at the first failing step, so the commit is reached only when both the rows
   // and the progress were written.
   success = success && DBExecute(copy) && DBExecute(progressUpdate) && DBCommit(hdb);
   if (!success && (progressUpdate != nullptr))
      DBRollback(hdb);
   if (progressUpdate != nullptr)
      DBFreeStatement(progressUpdate);
   DBFreeStatement(copy);
   if (!success)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Migration batch for DCI %u failed", task->dciId);
      wcscpy(task->errorMessage, L"INSERT execute failed");
      return BatchOutcome::Failed;
   }
   // The task in memory moves on only now that the commit has succeeded.
   task->lastProcessedTimestamp = lastTimestamp;
   task->recordsCopied = progress.recordsCopied;
   return BatchOutcome::Copied;
}

// A task left as L'R' by an interrupted run does not count, so it cannot keep the processing loop
// alive.
bool HasPendingTask()
{
   LockGuard guard(s_tasksLock);
   for (int i = 0; i < s_tasks.size(); i++)
   {
      if (s_tasks.get(i)->status == L'P')
         return true;
   }
   return false;
}

// The first pending task, now marked running; null when none is pending.
StorageClassMigrationTask *StartNextTask()
{
   // Tasks are loaded by id and new ones are appended, so a follow-up queued behind a running task
   // starts after it. Finding and marking happen under one lock, so queuing cannot retarget the
   // task in between. The list keeps ownership of the task returned.
   LockGuard guard(s_tasksLock);
   for (int i = 0; i < s_tasks.size(); i++)
   {
      StorageClassMigrationTask *task = s_tasks.get(i);
      if (task->status == L'P')
      {
         task->status = L'R';
         task->startTime = time(nullptr);
         return task;
      }
   }
   return nullptr;
}

// Once the status is no longer L'R', QueueStorageClassMigration stops chaining onto this task and
// starts a new one from the class its caller gives.
void SetTaskStatus(StorageClassMigrationTask *task, wchar_t status)
{
   LockGuard guard(s_tasksLock);
   task->status = status;
   task->endTime = time(nullptr);
}

void RemoveTask(StorageClassMigrationTask *task)
{
   LockGuard guard(s_tasksLock);
   s_tasks.remove(task);
}

void RunTask(db_handle_t *hdb, StorageClassMigrationTask *task)
{
   ovlog_debug_tag(DEBUG_TAG, 3, L"Processing migration task %u for DCI %u", task->id, task->dciId);
   // Stores the running state and start time before the first batch.
   WriteTaskProgress(hdb, *task);
   int batchSize = ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000);
   // A limit of 0 would measure an empty batch, and the task would count as completed with nothing
   // copied.
   if (batchSize < 1)
      batchSize = 1000;
   DCObjectStorageClass target;
   {
      // Queuing changes newClass only while a task is pending, so the target read here holds for
      // the whole run.
      LockGuard guard(s_tasksLock);
      target = task->newClass;
   }
   MigrationTables tables(task->dciType, task->oldClass, target);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Starting migration for DCI %u from %ls to %ls (last processed: %lld)", task->dciId, ClassName(task->oldClass),
                   ClassName(target), static_cast<long long>(task->lastProcessedTimestamp));

   // L'R' stands for interrupted unless the loop finds the end or a failure.
   wchar_t outcome = L'R';
   for (int batch = 1;; batch++)
   {
      int rowsInBatch = 0;
      BatchOutcome result = CopyBatch(hdb, tables, task, batchSize, &rowsInBatch);
      if (result == BatchOutcome::Failed)
      {
         outcome = L'F';
         break;
      }
      if (result == BatchOutcome::NoRows)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"Migration completed for DCI %u, total records: %d", task->dciId, task->recordsCopied);
         // When a stop is asked for just as the rows run out, the task stays running; after a
         // restart it finds no rows and completes then.
         if (!StopRequested())
            outcome = L'C';
         break;
      }
      ovlog_debug_tag(DEBUG_TAG, 5, L"Migration batch %d completed for DCI %u, %d records in batch, %d total", batch, task->dciId, rowsInBatch,
                      task->recordsCopied);
      // Checked after the commit, so a stop lets the current batch finish.
      if (StopRequested())
         break;
   }

   if (outcome == L'R')
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Migration for DCI %u interrupted by shutdown", task->dciId);
      // The row keeps status L'R' with the committed position, which InitStorageClassMigration
      // loads as pending.
      WriteTaskProgress(hdb, *task);
      return;
   }
   // The list owns the task, so RemoveTask comes last, after the log and the final write have used
   // it.
   SetTaskStatus(task, outcome);
   if (outcome == L'C')
      ovlog_debug_tag(DEBUG_TAG, 3, L"Migration task %u completed successfully (%d records copied)", task->id, task->recordsCopied);
   else
      ovlog_debug_tag(DEBUG_TAG, 3, L"Migration task %u failed: %ls", task->id, task->errorMessage);
   WriteTaskProgress(hdb, *task);
   RemoveTask(task);
}

// The pause between tasks; false when a stop was asked for meanwhile.
bool PauseBetweenTasks()
{
   // Ten steps of 100 ms make up the pause, so a stop is noticed after about one step instead of
   // the full second.
   for (uint32_t waited = 0; waited < TASK_PAUSE_MS; waited += PAUSE_STEP_MS)
   {
      if (StopRequested())
         return false;
      ThreadSleepMs(PAUSE_STEP_MS);
   }
   return !StopRequested();
}
} // namespace

void InitStorageClassMigration()
{
   ovlog_debug_tag(DEBUG_TAG, 1, L"Initializing storage class migration subsystem");
   // Lets the subsystem start again after an earlier shutdown in the same process.
   s_shutdown.store(false);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT id,dci_id,dci_type,old_storage_class,new_storage_class,status,create_time,start_time,end_time,"
                                       L"last_processed_timestamp,records_copied,error_message FROM dc_storage_class_migrations "
                                       L"WHERE status IN ('P','R') ORDER BY id");
   int loaded = 0;
   if (result != nullptr)
   {
      LockGuard guard(s_tasksLock);
      for (int row = 0; row < DBGetNumRows(result); row++)
      {
         StorageClassMigrationTask *task = TaskFromRow(result, row);
         s_tasks.add(task);
         ovlog_debug_tag(DEBUG_TAG, 4, L"Loaded pending migration task %u for DCI %u (from %ls to %ls)", task->id, task->dciId,
                         ClassName(task->oldClass), ClassName(task->newClass));
      }
      loaded = DBGetNumRows(result);
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Loaded %d pending migration tasks", loaded);
}

// Returns the id of the task that will do the copy, new or already pending, or 0 when there is no
// connection or the row of a new task cannot be written.
uint32_t QueueStorageClassMigration(uint32_t dciId, wchar_t dciType, DCObjectStorageClass oldClass, DCObjectStorageClass newClass)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"Queuing storage class migration for DCI [%u] (type=%lc) from %ls to %ls", dciId, dciType, ClassName(oldClass),
                   ClassName(newClass));
   // Taken before the lock, so a wait of up to five seconds does not hold up the thread working
   // through the list.
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(QUEUE_CONNECTION_WAIT_MS);
   if (hdb == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Failed to acquire database connection for migration queue");
      return 0;
   }
   uint32_t id = 0;
   {
      // Held across search and change, so two calls for one item cannot both create a task, and
      // the pending one found cannot start meanwhile.
      LockGuard guard(s_tasksLock);
      StorageClassMigrationTask *pending = nullptr;
      StorageClassMigrationTask *running = nullptr;
      // Goes through the whole list because an item can have a running and a pending task at once;
      // finished ones match neither.
      for (int i = 0; i < s_tasks.size(); i++)
      {
         StorageClassMigrationTask *task = s_tasks.get(i);
         if ((task->dciId != dciId) || (task->dciType != dciType))
            continue;
         if (task->status == L'P')
            pending = task;
         else if (task->status == L'R')
            running = task;
      }
      // Pending is tested before running. While 30 to 90 runs, a change to 180 adds a task from 90
      // to 180; a further change to 7 turns that one into 90 to 7 and adds no third.
      if (pending != nullptr)
      {
         // The stored row follows, so a restart copies to the class the item now reads.
         pending->newClass = newClass;
         WriteTaskTarget(hdb, pending->id, newClass);
         ovlog_debug_tag(DEBUG_TAG, 4, L"Updated existing migration task %u for DCI %u to new target storage class %ls", pending->id, dciId,
                         ClassName(newClass));
         id = pending->id;
      }
      else if (running != nullptr)
      {
         // The running copy finishes into the table it started with; what it
         // copied there follows the item to its new class afterwards.
         id = CreateTask(hdb, dciId, dciType, running->newClass, newClass);
      }
      else
      {
         id = CreateTask(hdb, dciId, dciType, oldClass, newClass);
      }
   }
   DBConnectionPoolReleaseConnection(hdb);
   return id;
}

// Works in the caller's thread and on its connection until no task is pending or a stop is asked
// for. Tasks queued meanwhile are taken up too, as the list is searched anew each round.
void ProcessStorageClassMigrations(db_handle_t *hdb)
{
   if (s_shutdown.load())
      return;
   int count;
   {
      LockGuard guard(s_tasksLock);
      count = s_tasks.size();
   }
   if (count == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"No pending storage class migrations");
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"Processing %d pending storage class migrations", count);
   while (!StopRequested())
   {
      StorageClassMigrationTask *task = StartNextTask();
      if (task == nullptr)
         break;
      RunTask(hdb, task);
      // The pause spares the database between tasks, not after the last one.
      if (!HasPendingTask() || !PauseBetweenTasks())
         break;
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"Storage class migration processing completed");
}

void ShutdownStorageClassMigration()
{
   ovlog_debug_tag(DEBUG_TAG, 1, L"Shutting down storage class migration subsystem");
   s_shutdown.store(true);
   LockGuard guard(s_tasksLock);
   // Empties only the list; the rows stay in the table for the next InitStorageClassMigration.
   s_tasks.clear();
}
