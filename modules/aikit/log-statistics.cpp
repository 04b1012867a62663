// "get-log-statistics": how many records one built-in log holds over a
// time range, grouped by hour or day, by source object or by severity,
// with the busiest sources and the count of each severity beside them.
#include "logs.h"
#include "aikit.h"

#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovdb.h>
#include <ovjson.h>

#include <functional>
#include <strings.h>

namespace
{
// Answers one call with several counts over the same records: the total, the chosen grouping, the
// top sources and, for a log with a severity column, the severity breakdown. F_GetLogStatistics
// builds the condition once and gives it to a StatisticsReader, whose queries go through select()
// on one pooled connection. A failure there is remembered: later queries are skipped and their
// methods return empty or null values. The answer is therefore fit for use only if failed() is
// still false after the last query.
const int SOURCE_ROWS = 20;
const int TOP_SOURCE_ROWS = 10;

// Every statement of one call on one connection; the first that fails
// makes the whole answer a failure.
class StatisticsReader
{
 public:
   // The condition is copied, but the type is held by reference and must outlive the reader, as
   // the entries of the built-in table do.
   StatisticsReader(const BuiltInLogType &type, const LogStatement &condition) : m_type(type), m_condition(condition)
   {
      m_hdb = DBConnectionPoolAcquireConnection();
   }
   ~StatisticsReader() { DBConnectionPoolReleaseConnection(m_hdb); }
   // A copy would hand the same connection back to the pool twice.
   StatisticsReader(const StatisticsReader &) = delete;
   StatisticsReader &operator=(const StatisticsReader &) = delete;

   bool failed() const { return m_failed; }

   // Null means that the query failed or gave no row; json_object_set_new then sets no key.
   json_t *totalCount()
   {
      db_result_t *result = select(whereCondition(String::format(L"SELECT COUNT(*) FROM %ls WHERE ", m_type.table), L""));
      json_t *count = nullptr;
      if ((result != nullptr) && (DBGetNumRows(result) > 0))
         count = json_integer(DBGetFieldInt64(result, 0, 0));
      DBFreeResult(result);
      return count;
   }

   json_t *periods(bool days)
   {
      return rows(PeriodCountQuery(m_type, m_condition, days),
                  [](db_result_t *result, int row)
                  {
                     json_t *entry = json_object();
                     json_object_set_new(entry, "period", json_timestamp_or_null(DBGetFieldInt64(result, row, 0)));
                     json_object_set_new(entry, "count", json_integer(DBGetFieldInt64(result, row, 1)));
                     return entry;
                  });
   }

   json_t *sources(int limit)
   {
      LogStatement query = whereCondition(String::format(L"SELECT %ls, COUNT(*) AS cnt FROM %ls WHERE ", m_type.objectColumn, m_type.table),
                                          String::format(L" GROUP BY %ls ORDER BY cnt DESC", m_type.objectColumn));
      // The limit is applied after the tail's ORDER BY is in place, so the rows kept are those
      // with the largest counts.
      query.limitRows(limit);
      return rows(query,
                  [](db_result_t *result, int row)
                  {
                     json_t *entry = json_object();
                     uint32_t id = DBGetFieldUInt32(result, row, 0);
                     json_object_set_new(entry, "objectId", json_integer(id));
                     std::shared_ptr<NetObj> object = FindObjectById(id);
                     if ((object != nullptr) && (*object->getName() != 0))
                        json_object_set_new(entry, "objectName", json_string_w(object->getName()));
                     json_object_set_new(entry, "count", json_integer(DBGetFieldInt64(result, row, 1)));
                     return entry;
                  });
   }

   json_t *severities()
   {
      // The caller has to make sure that the log has a severity column, as GroupedStatistics does.
      // The local reference gives the lambda the type without capturing the reader.
      const BuiltInLogType &type = m_type;
      return rows(whereCondition(String::format(L"SELECT %ls, COUNT(*) AS cnt FROM %ls WHERE ", type.severityColumn, type.table),
                                 String::format(L" GROUP BY %ls ORDER BY %ls", type.severityColumn, type.severityColumn)),
                  [&type](db_result_t *result, int row)
                  {
                     json_t *entry = json_object();
                     int32_t severity = DBGetFieldInt32(result, row, 0);
                     json_object_set_new(entry, "severity", json_integer(severity));
                     json_object_set_new(entry, "severityName", json_string_w(type.severityName(severity)));
                     json_object_set_new(entry, "count", json_integer(DBGetFieldInt64(result, row, 1)));
                     return entry;
                  });
   }

   // Severities without a name share "unknown": their counts add up there.
   json_t *severityBreakdown()
   {
      db_result_t *result = select(whereCondition(String::format(L"SELECT %ls, COUNT(*) AS cnt FROM %ls WHERE ", m_type.severityColumn,
                                                                 m_type.table),
                                                  String::format(L" GROUP BY %ls", m_type.severityColumn)));
      json_t *breakdown = json_object();
      for (int row = 0, rows = (result != nullptr) ? DBGetNumRows(result) : 0; row < rows; row++)
      {
         String name(m_type.severityName(DBGetFieldInt32(result, row, 0)));
         char *key = name.getUTF8String();
         // A name seen for the first time gives null here, which json_integer_value reads as 0.
         // Two unnamed severities with counts 3 and 4 set "unknown" to 0 + 3 and then to 3 + 4 =
         // 7; without the sum the second would replace the first and leave 4.
         json_t *sum = json_object_get(breakdown, key);
         json_object_set_new(breakdown, key, json_integer(json_integer_value(sum) + DBGetFieldInt64(result, row, 1)));
         MemFree(key);
      }
      DBFreeResult(result);
      return breakdown;
   }

 private:
   const BuiltInLogType &m_type;
   LogStatement m_condition;
   db_handle_t *m_hdb;
   bool m_failed = false;

   // The head, the call's condition and the tail.
   LogStatement whereCondition(const String &head, const String &tail) const
   {
      LogStatement query(head);
      query.append(m_condition).append(tail);
      return query;
   }

   db_result_t *select(const LogStatement &query)
   {
      db_result_t *result = m_failed ? nullptr : query.select(m_hdb, "F_GetLogStatistics");
      // Once true, this stays true: a failed reader runs no query, so the result is null again. A
      // later query cannot hide an earlier failure.
      m_failed = (result == nullptr);
      return result;
   }

   // The entry function makes a new object for one row, and the list takes it over. No rows and a
   // failed query both give an empty list; failed() tells them apart.
   json_t *rows(const LogStatement &query, const std::function<json_t *(db_result_t *, int)> &entry)
   {
      json_t *list = json_array();
      db_result_t *result = select(query);
      for (int row = 0, rows = (result != nullptr) ? DBGetNumRows(result) : 0; row < rows; row++)
         json_array_append_new(list, entry(result, row));
      DBFreeResult(result);
      return list;
   }
};

// Group names match in any case. An unknown one, or "severity" for a log without that column,
// gives an empty list without running a query, so it does not count as a failure.
json_t *GroupedStatistics(StatisticsReader &reader, const BuiltInLogType &type, const char *groupBy)
{
   if (strcasecmp(groupBy, "hour") == 0)
      return reader.periods(false);
   if (strcasecmp(groupBy, "day") == 0)
      return reader.periods(true);
   if (strcasecmp(groupBy, "source") == 0)
      return reader.sources(SOURCE_ROWS);
   if ((strcasecmp(groupBy, "severity") == 0) && (type.severityColumn != nullptr))
      return reader.severities();
   return json_array();
}
} // namespace

std::string F_GetLogStatistics(json_t *arguments, uint32_t userId)
{
   BuiltInLogCall call;
   std::string refusal = ReadBuiltInLogCall(arguments, userId, &call);
   if (!refusal.empty())
      return refusal;
   const BuiltInLogType *type = call.type;

   json_t *answer = json_object();
   json_object_set_new(answer, "logType", json_string(GetJsonStringArgument(arguments, "log_type")));
   json_object_set_new(answer, "timeRange",
                       json_pack("{s:I,s:I}", "from", static_cast<json_int_t>(call.start), "to", static_cast<json_int_t>(call.end)));
   {
      // The block ends the reader's life before the answer is passed to JsonResult, so the
      // connection is back in the pool by then.
      StatisticsReader reader(*type, BuiltInLogCondition(*type, call.start, call.end, call.object.get(), userId));
      json_object_set_new(answer, "totalCount", reader.totalCount());
      json_object_set_new(answer, "statistics", GroupedStatistics(reader, *type, GetJsonStringArgument(arguments, "group_by", "hour")));
      // With group_by set to "source" this is a second query of the same kind, limited to 10 rows
      // instead of 20.
      json_object_set_new(answer, "topSources", reader.sources(TOP_SOURCE_ROWS));
      if (type->severityColumn != nullptr)
         json_object_set_new(answer, "severityBreakdown", reader.severityBreakdown());
      // Dropping the answer also frees the parts already added to it, so a half-filled result does
      // not go out.
      if (reader.failed())
      {
         json_decref(answer);
         return LogQueryFailed();
      }
   }
   return JsonResult(answer);
}
