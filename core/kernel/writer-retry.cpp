// Transactions and statements of the background writers that are tried
// again instead of dropping what they carry: a begin or a commit that fails
// (a lost or overloaded server, SQLite refusing a commit as busy), and any
// write that still finds SQLite busy once the driver's own busy time-out
// has run out, since SQLite lets one writer in at a time.
//
// While the server runs they are tried for as long as it takes, so nothing
// is lost. Once shutdown has begun, the writers together try for
// g_dbWriterRetryWaitAtShutdownMs from their first retry after that; past
// it a failure gives up at once, so the stop ends.
#include "ovcore-kernel-writer-retry.h"

#include <ovcore-kernel-ha.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>

static const wchar_t WRITER_RETRY_DEBUG_TAG[] = L"db.writer";
static const uint32_t RETRY_PAUSE_MS = 500;

uint32_t g_dbWriterRetryWaitAtShutdownMs = 30000;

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
   ovlog_debug_tag(WRITER_RETRY_DEBUG_TAG, 3, L"Cannot start transaction, retrying in %u milliseconds", RETRY_PAUSE_MS);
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
      ovlog_debug_tag(WRITER_RETRY_DEBUG_TAG, 3, L"Database busy, retrying in %u milliseconds", RETRY_PAUSE_MS);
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
      ovlog_write_tag(OVLOG_WARNING, WRITER_RETRY_DEBUG_TAG, L"Commit of collected data failed, writing it again in %u milliseconds",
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

