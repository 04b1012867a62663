// The statement pieces the log searches, statistics, correlation and
// pattern analysis share beyond the frame: integer filter lists, period
// buckets per database, the built-in log types, and the one answer to a
// failed statement, so that a failure never reads as "nothing matched".
#include "logs.h"
#include "aikit.h"

#include <ovcore-security-users.h>
#include <ovdb.h>

#include <strings.h>

namespace
{
// Reads the parts of a call that log functions share and turns them into statement pieces.
// ReadBuiltInLogCall checks the log type and the user's rights first, then the time range and
// object; its output is for use once it has returned an empty string. BuiltInLogCondition builds
// the condition from those values, and PeriodCountQuery wraps a condition in a count per hour or
// day. The table lives as long as the program, so pointers to its entries stay valid. Its
// snmp_traps entry has neither a severity column nor a name function, which callers must test for.
const BuiltInLogType BUILT_IN_LOG_TYPES[] = {
    {"syslog", L"syslog", L"msg_timestamp", L"source_object_id", L"msg_text", L"severity", UINT64_C(0x20000000),
     "User does not have permission to view syslog", SyslogSeverityName},
    {"windows_events", L"win_event_log", L"event_timestamp", L"node_id", L"message", L"event_severity", UINT64_C(0x400),
     "User does not have permission to view event log", WindowsEventSeverityName},
    {"snmp_traps", L"snmp_trap_log", L"trap_timestamp", L"object_id", L"trap_varlist", nullptr, UINT64_C(0x2000),
     "User does not have permission to view trap log", nullptr},
    {"events", L"event_log", L"event_timestamp", L"event_source", L"event_message", L"event_severity", UINT64_C(0x400),
     "User does not have permission to view event log", [](int32_t value) { return StatusName(static_cast<uint32_t>(value)); }},
};
} // namespace

// A lone integer counts as a list of one: 3 and [3] give the same result. Elements that are no
// integer are dropped, and a missing member gives an empty list.
std::vector<int32_t> ReadIntegerList(json_t *arguments, const char *name)
{
   std::vector<int32_t> values;
   json_t *member = json_object_get(arguments, name);
   if (json_is_integer(member))
      values.push_back(static_cast<int32_t>(json_integer_value(member)));
   size_t index;
   json_t *element;
   if (json_is_array(member))
      json_array_foreach(member, index, element) if (json_is_integer(element))
          values.push_back(static_cast<int32_t>(json_integer_value(element)));
   return values;
}

// The condition has to bring its own opening bracket: " AND x IN (" with 2 and 3 becomes AND x IN
// (?,?). An empty list adds nothing and so filters nothing.
void AppendIntegerList(LogStatement &statement, const wchar_t *condition, const std::vector<int32_t> &values)
{
   if (values.empty())
      return;
   statement.append(condition);
   for (size_t i = 0; i < values.size(); i++)
      statement.append((i == 0) ? L"" : L",").bindInteger(values[i]);
   statement.append(L")");
}

std::string LogQueryFailed()
{
   return Refusal("database query failed");
}

// Times are rounded down to the start of their period: 1700000000 becomes 472222 * 3600 =
// 1699999200 by hour and 19675 * 86400 = 1699920000 by day. TimescaleDB truncates the timestamp
// first and then converts it, so the period is in seconds there too.
LogStatement PeriodCountQuery(const BuiltInLogType &type, const LogStatement &condition, bool days)
{
   int seconds = days ? 86400 : 3600;
   String period;
   if (g_dbSyntax == DB_SYNTAX_TSDB)
      period = String::format(L"date_part('epoch', date_trunc('%ls', %ls))::bigint", days ? L"day" : L"hour", type.timeColumn);
   // A plain "/" divides into fractions on some databases, and the periods
   // would then be the times themselves.
   else if (g_dbSyntax == DB_SYNTAX_MYSQL)
      period = String::format(L"(%ls DIV %d) * %d", type.timeColumn, seconds, seconds);
   else
      period = String::format(L"FLOOR(%ls / %d) * %d", type.timeColumn, seconds, seconds);
   // WHERE is already written, so the condition must not be empty; appending it as a statement
   // brings its bound values along.
   LogStatement query(String::format(L"SELECT %ls AS period, COUNT(*) AS cnt FROM %ls WHERE ", period.cstr(), type.table));
   query.append(condition).append(L" GROUP BY period ORDER BY period DESC");
   return query;
}

const BuiltInLogType *FindBuiltInLogType(const char *name)
{
   for (const BuiltInLogType &type : BUILT_IN_LOG_TYPES)
      if (strcasecmp(name, type.name) == 0)
         return &type;
   return nullptr;
}

std::string ReadBuiltInLogType(json_t *arguments, uint32_t userId, const BuiltInLogType **type)
{
   const char *name = GetJsonStringArgument(arguments, "log_type", "");
   if (*name == 0)
      return Refusal("log_type parameter is required (syslog, windows_events, snmp_traps, events)");
   *type = FindBuiltInLogType(name);
   if (*type == nullptr)
      return Refusal("Invalid log_type. Valid values: syslog, windows_events, snmp_traps, events");
   if ((GetEffectiveSystemRights(userId) & (*type)->right) == 0)
      return Refusal((*type)->permissionRefusal);
   return std::string();
}

std::string ReadBuiltInLogCall(json_t *arguments, uint32_t userId, BuiltInLogCall *call)
{
   std::string refusal = ReadBuiltInLogType(arguments, userId, &call->type);
   return refusal.empty() ? ReadLogRangeAndObject(arguments, userId, "-24h", &call->start, &call->end, &call->object) : refusal;
}

// The time range comes first, so that the result can follow WHERE directly.
LogStatement BuiltInLogCondition(const BuiltInLogType &type, int64_t start, int64_t end, const NetObj *object, uint32_t userId)
{
   LogStatement condition;
   AppendTimeRange(condition, type.timeColumn, start, end);
   AddLogObjectCondition(condition, type.objectColumn, object, userId);
   return condition;
}
