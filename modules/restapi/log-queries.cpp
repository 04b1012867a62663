// Filtered, paged queries of a log for web clients: the records with the
// objects and users they name resolved, and the SQL text such a query
// runs. The filter takes column names from the log's definition only and
// binds every value the client gives, so the text shows "?" where a value
// goes.
#include "log-requests.h"
#include "logs.h"
#include "object-forms.h"

#include <ovcore-objects-lookup.h>
#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovunicode-string.h>

#include <set>
#include <string>

namespace
{
// The paging bounds of one request: a page of at most 10000 records, none
// past the 100000th.
constexpr int64_t DEFAULT_LOG_QUERY_LIMIT = 1000;
constexpr int64_t MAX_LOG_QUERY_LIMIT = 10000;
constexpr int64_t MAX_LOG_QUERY_END = 100000;

constexpr int32_t COLUMN_TYPE_OBJECT_ID = 2;
constexpr int32_t COLUMN_TYPE_USER_ID = 3;
constexpr uint32_t NO_USER = 0xFFFFFFFF;

struct LogQueryPaging
{
   int64_t offset;
   int64_t limit;
};

// False for paging outside the bounds.
bool ParseLogQueryPaging(json_t *request, LogQueryPaging *paging)
{
   paging->offset = json_integer_or(json_object_get(request, "offset"), 0);
   paging->limit = json_integer_or(json_object_get(request, "limit"), DEFAULT_LOG_QUERY_LIMIT);
   return (paging->limit >= 1) && (paging->limit <= MAX_LOG_QUERY_LIMIT) && (paging->offset >= 0) &&
          (paging->offset <= MAX_LOG_QUERY_END - paging->limit);
}

// What a query request holds once its log, document, paging and filter
// are accepted.
struct LogQueryRequest
{
   const OVCORE_LOG *log = nullptr;
   json_t *document = nullptr;
   LogQueryPaging paging = {0, 0};
};

// False when the request ends here, with its status in *status.
bool ReadLogQueryRequest(Context *context, const char *handlerName, LogQueryRequest *request, int *status)
{
   request->log = GetLogFromRequest(context, status);
   if (request->log == nullptr)
      return false;
   request->document = RequireRequestDocument(context, handlerName);
   if (request->document == nullptr)
   {
      *status = 400;
      return false;
   }
   if (!ParseLogQueryPaging(request->document, &request->paging))
   {
      context->setErrorResponse("Invalid offset or limit");
      *status = 400;
      return false;
   }
   return true;
}

// The answer that run gives to an accepted request, on the log's own
// handle and filter.
typedef int (*LogQueryAnswer)(Context *context, LogHandle &handle, const LogFilter &filter, const LogQueryRequest &request);

int AnswerLogQuery(Context *context, const char *handlerName, LogQueryAnswer run)
{
   LogQueryRequest request;
   int status;
   if (!ReadLogQueryRequest(context, handlerName, &request, &status))
      return status;
   LogHandle handle(request.log);
   LogFilter filter(request.document, handle);
   if (!filter.isValid())
   {
      context->setErrorResponse("Invalid filter definition");
      return 400;
   }
   return run(context, handle, filter, request);
}

// The record's value of the column as an identifier; false for anything
// but a non-negative integer.
bool IdentifierValue(json_t *record, const wchar_t *column, uint32_t *id)
{
   json_t *value = json_object_get(record, WideToUTF8(column).c_str());
   if (!json_is_integer(value) || (json_integer_value(value) < 0))
      return false;
   *id = static_cast<uint32_t>(json_integer_value(value));
   return true;
}

// Each object the caller may read and each user with a name, once per
// request, whichever column names it.
json_t *ResolvedValues(const OVCORE_LOG &log, json_t *records, uint32_t userId)
{
   json_t *objects = json_object();
   json_t *users = json_object();
   std::set<uint32_t> seenObjects, seenUsers;
   for (const LogColumn *column = log.columns; column->name != nullptr; column++)
   {
      if ((column->type != COLUMN_TYPE_OBJECT_ID) && (column->type != COLUMN_TYPE_USER_ID))
         continue;
      size_t index;
      json_t *record;
      json_array_foreach(records, index, record)
      {
         uint32_t id;
         if (!IdentifierValue(record, column->name, &id))
            continue;
         std::string key = std::to_string(id);
         if (column->type == COLUMN_TYPE_OBJECT_ID)
         {
            if ((id == 0) || !seenObjects.insert(id).second)
               continue;
            std::shared_ptr<NetObj> object = FindObjectById(id);
            if ((object != nullptr) && IsObjectVisible(*object, userId))
               json_object_set_new(objects, key.c_str(), ObjectSummaryToJson(*object));
         }
         else
         {
            if ((id == NO_USER) || !seenUsers.insert(id).second)
               continue;
            wchar_t name[64];
            if (*ResolveUserId(id, name, false) != 0)
               json_object_set_new(users, key.c_str(), json_string_w(name));
         }
      }
   }
   json_t *resolved = json_object();
   json_object_set_new(resolved, "objects", objects);
   json_object_set_new(resolved, "users", users);
   return resolved;
}

int AnswerRecords(Context *context, LogHandle &handle, const LogFilter &filter, const LogQueryRequest &request)
{
   json_t *records = handle.queryAsJson(filter, request.paging.offset, request.paging.limit, context->getUserId());
   if (records == nullptr)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   json_t *answer = json_object();
   json_object_set_new(answer, "columns", handle.getColumnInfoAsJson());
   json_object_set_new(answer, "offset", json_integer(request.paging.offset));
   json_object_set_new(answer, "count", json_integer(static_cast<json_int_t>(json_array_size(records))));
   json_t *resolved = ResolvedValues(*request.log, records, context->getUserId());
   json_object_set_new(answer, "records", records);
   json_object_set_new(answer, "resolvedValues", resolved);
   return AnswerWithDocument(context, answer, 200);
}

// The text with "?" where the filter's values are bound: what runs, as it runs.
int AnswerQueryText(Context *context, LogHandle &handle, const LogFilter &filter, const LogQueryRequest &request)
{
   LogQueryValues values;
   String sql = handle.buildPagedQuerySql(filter, request.paging.offset, request.paging.limit, context->getUserId(), &values);
   json_t *answer = json_object();
   json_object_set_new(answer, "query", json_string_w(sql));
   return AnswerWithDocument(context, answer, 200);
}
} // namespace

int H_LogQuery(Context *context)
{
   return AnswerLogQuery(context, "H_LogQuery", AnswerRecords);
}

int H_LogQuerySql(Context *context)
{
   return AnswerLogQuery(context, "H_LogQuerySql", AnswerQueryText);
}
