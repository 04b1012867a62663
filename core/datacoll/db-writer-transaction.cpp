// Transactions and statements of the writers that are tried again instead
// of dropping what they carry: a begin or a commit that fails (a lost or
// overloaded server, SQLite refusing a commit as busy), and any write that still finds SQLite busy once the driver's own
// busy time-out has run out, since SQLite lets one writer in at a time.
#include "db-writer-internal.h"

#include "../kernel/pooled-connection.h"

#include <ovcore-datacoll-storage.h>
#include <ovcore-ha.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtime.h>

#include <cwchar>

static const uint32_t RETRY_PAUSE_MS = 500;
// A database that comes back within this time of the shutdown still gets
// what the writers hold; one that does not must not keep the server from
// stopping. The time is counted per writer thread from its first retry in
// the shutdown, so that its later batches do not each wait it out again.
static const int64_t RETRIES_AT_SHUTDOWN_MS = 5000;
static thread_local int64_t s_firstRetryAtShutdown = 0;

// False when the node is fenced, or when the shutdown has waited long
// enough for the database.
static bool MayRetry()
{
   if (HACheckFence())
      return false;
   if (!IsServerFlagSet(AF_SHUTDOWN))
   {
      s_firstRetryAtShutdown = 0;
      return true;
   }
   int64_t now = GetMonotonicClockTime();
   if (s_firstRetryAtShutdown == 0)
      s_firstRetryAtShutdown = now;
   return now - s_firstRetryAtShutdown < RETRIES_AT_SHUTDOWN_MS;
}

bool WriterBegin(db_handle_t *hdb, bool pipelined)
{
   return pipelined ? DBBeginPipelined(hdb, nullptr) : DBBegin(hdb);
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

// False when no more retries are allowed.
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
// the node is fenced.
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
bool WriteBatchesInTransactions(db_handle_t *hdb, const std::vector<BatchWrite> &writes)
{
   if (writes.size() == 1)
      return WriteBatchInTransaction(hdb, writes[0], true);
   FastPass outcome;
   while ((outcome = RunFastPassInPipeline(hdb, writes)) == FastPass::NotBegun)
   {
      if (!PauseAfterFailedBegin())
         return false;
   }
   if (outcome == FastPass::Committed)
      return true;
   for (const BatchWrite &write : writes)
   {
      if (!WriteBatchInTransaction(hdb, write, true))
         return false;
   }
   return true;
}

// The statements of per-object tables are freed as their pass ends, which
// a pipeline must not outlast; so there each commit goes on its own.
bool WriteRecordsInTransactions(const std::vector<std::vector<const IDataRecord *>> &transactions, int rowsPerStatement)
{
   PooledConnection db;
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
      return WriteBatchesInTransactions(db.get(), writes);
   for (const BatchWrite &write : writes)
   {
      if (!WriteBatchInTransaction(db.get(), write))
         return false;
   }
   return true;
}
