// The SQL request queue and its writer "DBWriter": statements queued by any
// thread run in queue order, those waiting together in one transaction so
// that a stream of small statements is not bound by one commit each (on
// PostgreSQL nor by one round trip each: they go in one pipeline); a
// statement that fails is isolated in a savepoint and costs only itself.
// Their errors are left to the database library's log.
#include "db-writer-internal.h"

#include "../kernel/pooled-connection.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-ha.h>
#include <ovlog.h>

#include <optional>

namespace
{
struct SQLRequest
{
   std::wstring query;
   std::vector<int> sqlTypes;
   std::vector<std::optional<std::wstring>> values;
};
} // namespace

static ObjectQueue<SQLRequest> s_sqlQueue(1024, Ownership::True);
static THREAD s_sqlWriter = INVALID_THREAD_HANDLE;

static void Queue(SQLRequest *request)
{
   ovlog_debug_tag(DBWRITER_DEBUG_TAG, 8, L"SQL request queued: %ls", request->query.c_str());
   g_dbWriterCounters.other++;
   s_sqlQueue.put(request);
}

void QueueSQLRequest(const wchar_t *query)
{
   Queue(new SQLRequest{query, {}, {}});
}

void QueueSQLRequest(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values)
{
   auto request = new SQLRequest{query, {}, {}};
   for (int i = 0; i < count; i++)
   {
      request->sqlTypes.push_back(sqlTypes[i] & 0xFF);
      request->values.push_back((values[i] != nullptr) ? std::optional<std::wstring>(values[i]) : std::nullopt);
   }
   Queue(request);
}

uint64_t GetDBWriterSQLQueueSize()
{
   return s_sqlQueue.size();
}

// Requests taken from the queue at once, at the most, into one transaction.
static constexpr size_t SQL_REQUESTS_PER_TRANSACTION = 1000;

// Parameterised requests come from the code's own texts, so the
// connection's statement cache holds one statement for each and a stream of
// rows is prepared once. In a pipeline a plain query first collects what
// was sent, as the connection runs nothing else meanwhile.
static bool Execute(db_handle_t *hdb, const SQLRequest &request, bool pipelined, wchar_t *errorText)
{
   if (request.sqlTypes.empty())
      return (!pipelined || DBEndPipeline(hdb, errorText)) && QueryWithRetry(hdb, request.query.c_str(), errorText);
   db_statement_t *stmt = DBPrepareCached(hdb, request.query.c_str());
   if (stmt == nullptr)
      return false;
   for (size_t i = 0; i < request.sqlTypes.size(); i++)
      DBBind(stmt, static_cast<int>(i + 1), request.sqlTypes[i], request.values[i] ? request.values[i]->c_str() : nullptr, DB_BIND_STATIC);
   return pipelined ? DBExecutePipelined(stmt, errorText) : ExecuteWithRetry(stmt, errorText);
}

// The careful pass runs each request in a savepoint, so that one that fails
// leaves the others (on PostgreSQL a failed statement aborts the
// transaction); the first pass goes without and gives up at a failure.
// Where a failure aborts the transaction the first pass sends its requests
// in one pipeline, so a stream of small rows costs a round trip a batch
// rather than one a row; it is given up at a failure all the same.
static bool ExecuteBatch(db_handle_t *hdb, const std::vector<std::unique_ptr<SQLRequest>> &batch, bool careful)
{
   bool pipelined = !careful && !TransactionSurvivesErrors();
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   bool written = true;
   for (size_t i = 0; (i < batch.size()) && (written || careful); i++)
      written = WriteInSavepoint(hdb, careful, errorText, [&] { return Execute(hdb, *batch[i], pipelined, errorText); });
   if (pipelined)
      written = DBEndPipeline(hdb, errorText) && written;
   return written || careful;
}

// The first request waits; the ones queued behind it are taken as they
// are. False when the stop marker came (the requests before it are taken).
static bool TakeBatch(std::vector<std::unique_ptr<SQLRequest>> *batch)
{
   for (SQLRequest *request = s_sqlQueue.getOrBlock(); request != nullptr;
        request = (batch->size() < SQL_REQUESTS_PER_TRANSACTION) ? s_sqlQueue.get() : nullptr)
   {
      if (request == ObjectQueue<SQLRequest>::stopMarker())
         return false;
      batch->emplace_back(request);
   }
   return true;
}

static void SQLWriterThread()
{
   ThreadSetName("DBWriter");
   for (bool running = true; running;)
   {
      std::vector<std::unique_ptr<SQLRequest>> batch;
      running = TakeBatch(&batch);
      if (batch.empty())
         continue;
      if (HACheckFence())
         break;
      PooledConnection db;
      WriteBatchInTransaction(db.get(), [&](bool careful) { return ExecuteBatch(db.get(), batch, careful); });
   }
}

void StartSQLWriter()
{
   s_sqlWriter = ThreadCreateEx(SQLWriterThread);
}

void StopSQLWriter()
{
   s_sqlQueue.putStopMarker();
   ThreadJoin(s_sqlWriter);
   s_sqlWriter = INVALID_THREAD_HANDLE;
   s_sqlQueue.clear();
}
