// Transactions and statements of the writers that are tried again instead
// of dropping what they carry: a begin or a commit that fails (a lost or
// overloaded server, SQLite refusing a commit as busy), and any write that
// still finds SQLite busy once the driver's own busy time-out has run out,
// since SQLite lets one writer in at a time.
//
// While the server runs they are tried for as long as it takes, so nothing
// is lost; what queues up meanwhile is bounded by "DBWriter.MaxQueueSize".
// Once shutdown has begun, the writers together try for
// g_dbWriterRetryWaitAtShutdownMs from their first retry after that; past
// it a failure gives up at once, so the stop ends, and what is given up is
// counted and logged once the writers have stopped.
#include "db-writer-internal.h"

#include <ovcore-datacoll-storage.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <chrono>
#include <cwchar>

static const uint32_t RETRY_PAUSE_MS = 500;

uint32_t g_dbWriterRetryWaitAtShutdownMs = 30000;
DBWriterUnsaved g_dbWriterUnsaved;

// Milliseconds of the steady clock; 0 until the shutdown's first retry.
static std::atomic<int64_t> s_retriesEndAt{0};

static int64_t SteadyMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How long the writers may still try again: without end while the server
// runs, 0 on a fenced node or once the shutdown's wait is over. The
// shutdown is the server's flag or the process's signal, whichever comes first.
static uint32_t RetryTimeLeftMs()
{
   if (HACheckFence())
      return 0;
   if (!IsShutdownInProgress() && !IsServerFlagSet(AF_SHUTDOWN))
      return UINT32_MAX;
   int64_t now = SteadyMs();
   int64_t unset = 0;
   s_retriesEndAt.compare_exchange_strong(unset, now + g_dbWriterRetryWaitAtShutdownMs);
   return static_cast<uint32_t>(std::max<int64_t>(s_retriesEndAt.load() - now, 0));
}

void ResetDBWriterRetryWait()
{
   s_retriesEndAt.store(0);
}

static bool MayRetry()
{
   return RetryTimeLeftMs() > 0;
}

// As long as the pool's own wait between attempts to open a connection.
static const uint32_t CONNECTION_WAIT_SLICE_MS = 5000;

// Once the time is over a free connection is still taken, without waiting.
WriterConnection::WriterConnection() : m_handle(nullptr)
{
   for (;;)
   {
      uint32_t left = RetryTimeLeftMs();
      m_handle = DBConnectionPoolAcquireConnectionWithin(std::min(left, CONNECTION_WAIT_SLICE_MS));
      if (m_handle != nullptr || left == 0)
         return;
   }
}

WriterConnection::~WriterConnection()
{
   if (m_handle != nullptr)
      DBConnectionPoolReleaseConnection(m_handle);
}

void CountUnsaved(std::atomic<uint64_t> *counter, size_t count)
{
   if (!HAIsFenced())
      *counter += count;
}

void LogUnsavedAtShutdown()
{
   uint64_t values = g_dbWriterUnsaved.values.exchange(0);
   uint64_t rawValues = g_dbWriterUnsaved.rawValues.exchange(0);
   uint64_t sqlRequests = g_dbWriterUnsaved.sqlRequests.exchange(0);
   if (values + rawValues + sqlRequests == 0)
      return;
   ovlog_write_tag(OVLOG_ERROR, DBWRITER_DEBUG_TAG,
                   L"%llu collected values, %llu raw values and %llu SQL requests were not saved: the database did not take them "
                   L"before the shutdown's wait ran out",
                   static_cast<unsigned long long>(values), static_cast<unsigned long long>(rawValues),
                   static_cast<unsigned long long>(sqlRequests));
}

// A begin whose transaction cannot hold the lease has not begun: it is
// rolled back, after the pipeline it began has ended.
bool WriterBegin(db_handle_t *hdb, bool pipelined)
{
   if (!(pipelined ? DBBeginPipelined(hdb, nullptr) : DBBegin(hdb)))
      return false;
   if (HAHoldLease(hdb, pipelined))
      return true;
   if (pipelined)
      DBEndPipeline(hdb, nullptr);
   DBRollback(hdb);
   return false;
}

bool WriterCommit(db_handle_t *hdb, bool pipelined)
{
   return pipelined ? DBCommitPipelined(hdb, nullptr) : DBCommit(hdb);
}

bool (*g_dbWriterBegin)(db_handle_t *hdb, bool pipelined) = WriterBegin;
bool (*g_dbWriterCommit)(db_handle_t *hdb, bool pipelined) = WriterCommit;

// SQLite's texts for SQLITE_BUSY and SQLITE_LOCKED; the library passes the
// driver's text on.
static bool IsDatabaseBusy(const wchar_t *errorText)
{
   return g_dbSyntax == DB_SYNTAX_SQLITE && (wcsstr(errorText, L"database is locked") != nullptr ||
                                             wcsstr(errorText, L"database table is locked") != nullptr);
}

// False when the node is fenced or the shutdown's wait is over.
static bool PauseAfterFailedBegin()
{
   if (!MayRetry())
      return false;
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 3, L"Cannot start transaction, retrying in %u milliseconds", RETRY_PAUSE_MS);
   ThreadSleepMs(RETRY_PAUSE_MS);
   return true;
}

bool BeginWithRetry(db_handle_t *hdb)
{
   while (!g_dbWriterBegin(hdb, false))
   {
      if (!PauseAfterFailedBegin())
         return false;
   }
   return true;
}

template <typename Attempt> static bool RunWithRetry(wchar_t *errorText, Attempt attempt)
{
   for (;;)
   {
      errorText[0] = 0;
      if (attempt())
         return true;
      if (!IsDatabaseBusy(errorText) || !MayRetry())
         return false;
      ovlog_debug_tag(DBWRITER_DEBUG_TAG, 3, L"Database busy, retrying in %u milliseconds", RETRY_PAUSE_MS);
      ThreadSleepMs(RETRY_PAUSE_MS);
   }
}

bool ExecuteWithRetry(db_statement_t *stmt, wchar_t *errorText)
{
   return RunWithRetry(errorText, [&] { return DBExecuteEx(stmt, errorText); });
}

bool QueryWithRetry(db_handle_t *hdb, const wchar_t *query, wchar_t *errorText)
{
   return RunWithRetry(errorText, [&] { return DBQueryEx(hdb, query, errorText); });
}

bool WriteInSavepoint(db_handle_t *hdb, bool savepoint, wchar_t *errorText, const std::function<bool()> &write)
{
   errorText[0] = 0;
   if (savepoint && !DBQueryEx(hdb, L"SAVEPOINT dbwriter_rows", errorText))
      return false;
   bool success = write();
   if (savepoint)
      DBQuery(hdb, success ? L"RELEASE SAVEPOINT dbwriter_rows" : L"ROLLBACK TO SAVEPOINT dbwriter_rows");
   return success;
}

namespace
{
enum class FastPass
{
   Committed,
   NotBegun,
   Failed // rolled back
};
} // namespace

// The begin, the fast pass and the commit of each batch sent in one
// pipeline, so that the batches cost one round trip and the server never
// waits between them. NotBegun: the first begin failed and nothing ran.
static FastPass RunFastPassInPipeline(db_handle_t *hdb, const std::vector<BatchWrite> &writes)
{
   bool began = g_dbWriterBegin(hdb, true);
   bool sent = began;
   for (size_t i = 0; sent && i < writes.size(); i++)
      sent = (i == 0 || g_dbWriterBegin(hdb, true)) && writes[i](false) && g_dbWriterCommit(hdb, true);
   bool beginRefused = false;
   bool ended = DBEndPipeline(hdb, nullptr, &beginRefused);
   if (sent && ended)
      return FastPass::Committed;
   if (!began || beginRefused)
      return FastPass::NotBegun;
   DBRollback(hdb);
   return FastPass::Failed;
}

// The careful pass after a failed fast pass, in a transaction of its own.
static bool BeginAndWriteCarefully(db_handle_t *hdb, const BatchWrite &write)
{
   if (!BeginWithRetry(hdb))
      return false;
   write(true);
   return true;
}

// A fast pass that leaves its transaction open for the commit; false when
// the node is fenced or the shutdown's wait is over.
static bool WriteInOpenTransaction(db_handle_t *hdb, const BatchWrite &write)
{
   if (!BeginWithRetry(hdb))
      return false;
   if (write(false))
      return true;
   DBRollback(hdb);
   return BeginAndWriteCarefully(hdb, write);
}

bool WriteBatchInTransaction(db_handle_t *hdb, const BatchWrite &write, bool pipelined)
{
   for (;;)
   {
      if (pipelined)
      {
         FastPass outcome = RunFastPassInPipeline(hdb, {write});
         if (outcome == FastPass::Committed)
            return true;
         if (outcome == FastPass::NotBegun)
         {
            if (!PauseAfterFailedBegin())
               return false;
            continue;
         }
         if (!BeginAndWriteCarefully(hdb, write))
            return false;
      }
      else if (!WriteInOpenTransaction(hdb, write))
      {
         return false;
      }
      if (g_dbWriterCommit(hdb, false))
         return true;
      DBRollback(hdb);
      if (!MayRetry())
         return false;
      ovlog_write_tag(OVLOG_WARNING, DBWRITER_DEBUG_TAG, L"Commit of collected data failed, writing it again in %u milliseconds",
                      RETRY_PAUSE_MS);
      ThreadSleepMs(RETRY_PAUSE_MS);
   }
}

// After a failure in the chain each batch is written again alone: those
// that were committed meet their rows again, which the careful pass skips.
size_t WriteBatchesInTransactions(db_handle_t *hdb, const std::vector<BatchWrite> &writes)
{
   if (writes.size() == 1)
      return WriteBatchInTransaction(hdb, writes[0], true) ? 1 : 0;
   FastPass outcome;
   while ((outcome = RunFastPassInPipeline(hdb, writes)) == FastPass::NotBegun)
   {
      if (!PauseAfterFailedBegin())
         return 0;
   }
   if (outcome == FastPass::Committed)
      return writes.size();
   for (size_t i = 0; i < writes.size(); i++)
   {
      if (!WriteBatchInTransaction(hdb, writes[i], true))
         return i;
   }
   return writes.size();
}

// The transactions from the first one not written on are dropped; false
// when that is because the node is fenced.
static bool DropTransactionsFrom(const std::vector<std::vector<const IDataRecord *>> &transactions, size_t first)
{
   if (first == transactions.size())
      return true;
   size_t values = 0;
   for (size_t i = first; i < transactions.size(); i++)
      values += transactions[i].size();
   CountUnsaved(&g_dbWriterUnsaved.values, values);
   return !HAIsFenced();
}

// The statements of per-object tables are freed as their pass ends, which
// a pipeline must not outlast; so there each commit goes on its own.
bool WriteRecordsInTransactions(const std::vector<std::vector<const IDataRecord *>> &transactions, int rowsPerStatement)
{
   WriterConnection db;
   if (db.get() == nullptr)
      return DropTransactionsFrom(transactions, 0);
   bool pipelined = !TransactionSurvivesErrors() && CurrentStorageLayout() != StorageLayout::PerObject;
   std::vector<BatchWrite> writes;
   for (const std::vector<const IDataRecord *> &records : transactions)
   {
      writes.emplace_back(
          [&db, &records, rowsPerStatement, pipelined](bool careful) {
             return InsertRecords(db.get(), records.data(), records.size(), rowsPerStatement, RowWriteMode{true, careful, pipelined});
          });
   }
   if (pipelined)
      return DropTransactionsFrom(transactions, WriteBatchesInTransactions(db.get(), writes));
   for (size_t i = 0; i < writes.size(); i++)
   {
      if (!WriteBatchInTransaction(db.get(), writes[i]))
         return DropTransactionsFrom(transactions, i);
   }
   return true;
}
