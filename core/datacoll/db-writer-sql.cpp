// The SQL request queue and its writer "DBWriter": statements queued by any
// thread run one at a time in queue order, each in its own implicit
// transaction; their errors are left to the database library's log.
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

static void Execute(db_handle_t *hdb, const SQLRequest &request)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   if (request.sqlTypes.empty())
   {
      QueryWithRetry(hdb, request.query.c_str(), errorText);
      return;
   }
   db_statement_t *stmt = DBPrepare(hdb, request.query.c_str());
   if (stmt == nullptr)
      return;
   for (size_t i = 0; i < request.sqlTypes.size(); i++)
      DBBind(stmt, static_cast<int>(i + 1), request.sqlTypes[i], request.values[i] ? request.values[i]->c_str() : nullptr, DB_BIND_STATIC);
   ExecuteWithRetry(stmt, errorText);
   DBFreeStatement(stmt);
}

static void SQLWriterThread()
{
   ThreadSetName("DBWriter");
   for (;;)
   {
      SQLRequest *request = s_sqlQueue.getOrBlock();
      if (request == ObjectQueue<SQLRequest>::stopMarker())
         break;
      std::unique_ptr<SQLRequest> owned(request);
      if (HACheckFence())
         break;
      PooledConnection db;
      Execute(db.get(), *request);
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
