// The SQL request queue and its writer "DBWriter": statements queued by any
// thread run in queue order, those waiting together in one transaction so
// that a stream of small statements is not bound by one commit each (on
// PostgreSQL nor by one round trip each: they go in one pipeline), and a
// run of one single-row insert queued again and again goes as multi-row
// inserts, so the database does a statement's work once for many rows; a
// statement that fails is isolated in a savepoint and costs only itself
// (then each request runs alone). Their errors are left to the database
// library's log.
#include "db-writer-internal.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace
{
// The values lie in one text, each ended by a null character, so that
// queuing a request costs a few allocations however many values it has.
struct SQLRequest
{
   static constexpr size_t NULL_VALUE = SIZE_MAX;

   std::wstring query;
   std::vector<int> sqlTypes;
   std::vector<size_t> valueStarts;
   std::wstring valueTexts;

   const wchar_t *value(size_t i) const { return (valueStarts[i] != NULL_VALUE) ? valueTexts.c_str() + valueStarts[i] : nullptr; }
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
   Queue(new SQLRequest{query, {}, {}, {}});
}

void QueueSQLRequest(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values)
{
   auto request = new SQLRequest{query, {}, {}, {}};
   size_t textLength = 0;
   for (int i = 0; i < count; i++)
      textLength += (values[i] != nullptr) ? wcslen(values[i]) + 1 : 0;
   request->sqlTypes.reserve(count);
   request->valueStarts.reserve(count);
   request->valueTexts.reserve(textLength);
   for (int i = 0; i < count; i++)
   {
      request->sqlTypes.push_back(sqlTypes[i] & 0xFF);
      if (values[i] == nullptr)
      {
         request->valueStarts.push_back(SQLRequest::NULL_VALUE);
         continue;
      }
      request->valueStarts.push_back(request->valueTexts.size());
      request->valueTexts.append(values[i]).push_back(0);
   }
   Queue(request);
}

uint64_t GetDBWriterSQLQueueSize()
{
   return s_sqlQueue.size();
}

// Requests taken from the queue at once, at the most, into one transaction.
static constexpr size_t SQL_REQUESTS_PER_TRANSACTION = 1000;

// Rows of a multi-row insert at the most, and its parameters (within the
// oldest SQLite limit).
static constexpr size_t MAX_ROWS_PER_INSERT = 128;
static constexpr size_t MAX_PARAMETERS_PER_INSERT = 999;

// Where the one row of "INSERT INTO ... VALUES (?,...,?)" starts: a tuple
// of placeholders only, ending the text; npos for any other request.
static size_t SingleRowTuple(const SQLRequest &request)
{
   const std::wstring &query = request.query;
   if (request.sqlTypes.empty() || query.compare(0, 12, L"INSERT INTO ") != 0 || query.back() != L')')
      return std::wstring::npos;
   size_t values = query.rfind(L" VALUES (");
   if (values == std::wstring::npos)
      return std::wstring::npos;
   size_t tuple = values + 8;
   size_t placeholders = 0;
   for (size_t i = tuple + 1; i < query.size() - 1; i++)
   {
      if (query[i] == L'?')
         placeholders++;
      else if (query[i] != L',' && query[i] != L' ')
         return std::wstring::npos;
   }
   return (placeholders == request.sqlTypes.size()) ? tuple : std::wstring::npos;
}

// How many requests from first on can go as rows of one multi-row insert:
// the same single-row insert, up to the limits, a power of two so that few
// statement texts are prepared.
static size_t RowsForOneInsert(const std::vector<std::unique_ptr<SQLRequest>> &batch, size_t first, size_t tuple)
{
   if (tuple == std::wstring::npos)
      return 1;
   const SQLRequest &head = *batch[first];
   size_t limit = std::min(MAX_ROWS_PER_INSERT, MAX_PARAMETERS_PER_INSERT / head.sqlTypes.size());
   size_t run = 1;
   while (run < limit && first + run < batch.size() && batch[first + run]->query == head.query)
      run++;
   size_t rows = 1;
   while (rows * 2 <= run)
      rows *= 2;
   return rows;
}

// The requests from first on as the rows of one insert (one row: the
// request's own statement).
static bool ExecuteRows(db_handle_t *hdb, const std::vector<std::unique_ptr<SQLRequest>> &batch, size_t first, size_t rows, size_t tuple,
                        bool pipelined, wchar_t *errorText)
{
   const std::wstring &query = batch[first]->query;
   std::wstring rowsText;
   if (rows > 1)
   {
      rowsText = query;
      for (size_t row = 1; row < rows; row++)
         rowsText.append(L",").append(query, tuple, std::wstring::npos);
   }
   db_statement_t *stmt = DBPrepareCached(hdb, (rows > 1) ? rowsText.c_str() : query.c_str());
   if (stmt == nullptr)
      return false;
   int pos = 1;
   for (size_t row = 0; row < rows; row++)
   {
      const SQLRequest &request = *batch[first + row];
      for (size_t i = 0; i < request.sqlTypes.size(); i++)
         DBBind(stmt, pos++, request.sqlTypes[i], request.value(i), DB_BIND_STATIC);
   }
   return pipelined ? DBExecutePipelined(stmt, errorText) : ExecuteWithRetry(stmt, errorText);
}

// Parameterised requests come from the code's own texts, so the
// connection's statement cache holds one statement for each and a stream of
// rows is prepared once. In a pipeline a plain query first collects what
// was sent, as the connection runs nothing else meanwhile.
static bool Execute(db_handle_t *hdb, const std::vector<std::unique_ptr<SQLRequest>> &batch, size_t i, bool pipelined, wchar_t *errorText)
{
   const SQLRequest &request = *batch[i];
   if (request.sqlTypes.empty())
      return (!pipelined || DBEndPipeline(hdb, errorText)) && QueryWithRetry(hdb, request.query.c_str(), errorText);
   return ExecuteRows(hdb, batch, i, 1, std::wstring::npos, pipelined, errorText);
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
   for (size_t i = 0; (i < batch.size()) && (written || careful);)
   {
      size_t tuple = careful ? std::wstring::npos : SingleRowTuple(*batch[i]);
      size_t rows = RowsForOneInsert(batch, i, tuple);
      if (rows > 1)
         written = ExecuteRows(hdb, batch, i, rows, tuple, pipelined, errorText);
      else
         written = WriteInSavepoint(hdb, careful, errorText, [&] { return Execute(hdb, batch, i, pipelined, errorText); });
      i += rows;
   }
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
      WriterConnection db;
      if (db.get() == nullptr || !WriteBatchInTransaction(db.get(), [&](bool careful) { return ExecuteBatch(db.get(), batch, careful); }))
         CountUnsaved(&g_dbWriterUnsaved.sqlRequests, batch.size());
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
