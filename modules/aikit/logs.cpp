// The log frame of the AI assistant: the conventions every log function
// reads its arguments by, the pieces of its SQL (values bound, never
// written into the text), and the catalogue of logs
// the user may read. Time texts the model writes wrongly, or an object it
// names that does not exist, are refused rather than read as "everything"
// or "nothing", so an empty answer always means that nothing matched.
#include "logs.h"
#include "aikit.h"
#include "object-lookup.h"

#include <ovcore-ai-functions.h>
#include <ovcore-config-tools-logs.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovtext.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace
{
// Turns the arguments of a log call into checked values, builds the conditions of its SQL, and
// answers the two catalogue functions. The readers hand their results back through pointers and
// return a refusal text, empty on success, so a caller must test that text before it uses the
// results. Conditions are built either as plain text in a buffer or on a LogStatement that keeps
// the values apart. Both catalogue functions put a log through the same rights test before they
// tell of it.
const int DEFAULT_ROW_LIMIT = 100;
const int MAX_ROW_LIMIT = 1000;
const size_t MAX_REFUSAL_BYTES = 511;

// The names the model reads for column type codes; codes that have no
// name here are "unknown".
const char *ColumnTypeName(int32_t type)
{
   // The position in the table is the type code, so a new name must go in at its code and the gaps
   // must stay filled. The table covers codes 0 to 25: 4 gives "event_code", 5 and 21 both give
   // "timestamp", and -1 or 26 fails the range check and gives "unknown".
   static const char *const names[] = {"text",           "severity",        "object_id",         "user_id",          "event_code",
                                       "timestamp",      "integer",         "alarm_state",       "alarm_hd_state",   "zone_uin",
                                       "event_origin",   "text_details",    "json_details",      "completion_status", "action_code",
                                       "atm_txn_code",   "asset_operation", "deployment_status", "ai_task_status",   "unknown",
                                       "unknown",        "timestamp",       "unknown",           "unknown",          "atm_txn_outcome",
                                       "atm_txn_entry_mode"};
   return ((type >= 0) && (type < static_cast<int32_t>(sizeof(names) / sizeof(names[0])))) ? names[type] : "unknown";
}

bool MayReadLog(const OVCORE_LOG &log, uint64_t systemRights)
{
   // One shared bit is enough: a log that asks for 0x6 opens to a user who holds 0x2. A log that
   // asks for 0 is open to any user.
   return (log.requiredAccess == 0) || ((log.requiredAccess & systemRights) != 0);
}

void SetWideIfPresent(json_t *object, const char *member, const wchar_t *text)
{
   if (text != nullptr)
      json_object_set_new(object, member, json_string_w(text));
}

// An empty condition restricts nothing; the parentheses keep a condition
// of several terms from binding to the query's other conditions.
void AppendCondition(StringBuffer &query, const String &condition)
{
   if (condition.isEmpty())
      return;
   query.append(L" AND (");
   query.append(condition);
   query.append(L')');
}

json_t *ColumnToJson(const LogColumn &column)
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(column.name));
   SetWideIfPresent(json, "description", column.description);
   json_object_set_new(json, "type", json_string(ColumnTypeName(column.type)));
   if ((column.flags & LC_RECORD_ID) != 0)
      json_object_set_new(json, "isRecordId", json_true());
   if ((column.flags & LC_PRIMARY_TIMESTAMP) != 0)
      json_object_set_new(json, "isPrimaryTimestamp", json_true());
   return json;
}
} // namespace

const wchar_t *StatusName(uint32_t value)
{
   static const wchar_t *const names[] = {L"normal", L"warning", L"minor", L"major", L"critical"};
   // The value is unsigned, so a negative number cast to it becomes huge and gives "unknown"
   // instead of reading before the table.
   return (value < 5) ? names[value] : L"unknown";
}

void AddObjectAccessConstraint(StringBuffer &query, uint32_t userId, const wchar_t *column)
{
   if (userId == 0)
      return;
   AppendCondition(query, BuildLogObjectAccessConstraint(column, userId));
}

void AddScopeAccessConstraint(StringBuffer &query, uint32_t userId, const wchar_t *column, const NetObj &scope)
{
   uint32_t scopeId = scope.getId();
   // Unlike AddObjectAccessConstraint there is no early return for user 0, since the scope must
   // narrow that user's rows too. The filter takes the scope object itself as well as objects that
   // have it as a parent.
   AppendCondition(query, BuildLogObjectAccessConstraint(column, userId, [scopeId](const NetObj &object)
                                                         { return (object.getId() == scopeId) || object.isParent(scopeId); }));
}

String LikePattern(const char *text, bool prefixOnly)
{
   String wide(text);
   StringBuffer pattern;
   if (!prefixOnly)
      pattern.append(L'%');
   for (const wchar_t *p = wide.cstr(); *p != 0; p++)
   {
      // For "50%_a" the result is "%50|%|_a%", or "50|%|_a%" with prefixOnly. The escape sign must
      // itself be escaped, or a "|" in the text would change the meaning of the character after
      // it.
      if ((*p == L'%') || (*p == L'_') || (*p == L'|') || ((*p == L'[') && (g_dbSyntax == DB_SYNTAX_MSSQL)))
         pattern.append(L'|');
      pattern.append(*p);
   }
   pattern.append(L'%');
   return pattern;
}

void AppendTimeRange(LogStatement &statement, const wchar_t *column, int64_t start, int64_t end)
{
   statement.append(column).append(L" BETWEEN ").bindTime(start).append(L" AND ").bindTime(end);
}

String TimeFromCondition(const wchar_t *column, uint32_t start)
{
   return String::format((g_dbSyntax == DB_SYNTAX_TSDB) ? L"%ls >= to_timestamp(%u)" : L"%ls >= %u", column, start);
}

String TimeColumnAsSeconds(const wchar_t *column)
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return String(column);
   // A column made up on the spot, of the type code ColumnTypeName calls "timestamp", gets
   // LogColumnExpression to write the conversion.
   LogColumn seconds = {column, nullptr, 5, LC_PRIMARY_TIMESTAMP};
   StringBuffer expression(LogColumnExpression(seconds));
   expression.appendFormattedString(L" AS %ls", column);
   return expression;
}

int64_t ParseLogTime(const char *text)
{
   // Leading blanks go first, so that " -1h" is still seen as a span. The cast matters because
   // isspace is undefined for negative char values, which bytes of UTF-8 text can be.
   while (isspace(static_cast<unsigned char>(*text)))
      text++;
   if (*text != '-')
      return ParseTimestamp(text, -1);
   // UINT32_MAX stands for a failed parse. The subtraction runs in 64 bits: "-1h" at 1700003600
   // gives 1700000000, and a span longer than the time since 1970 gives a negative number, which
   // ReadLogTimeRange refuses like -1.
   uint32_t span = ParseDuration(String(text + 1).cstr(), UINT32_MAX);
   return (span != UINT32_MAX) ? static_cast<int64_t>(time(nullptr)) - span : -1;
}

std::string ReadLogTimeRange(json_t *arguments, const char *defaultFrom, int64_t *start, int64_t *end)
{
   *start = ParseLogTime(GetJsonStringArgument(arguments, "time_from", defaultFrom));
   const char *to = GetJsonStringArgument(arguments, "time_to");
   *end = (to != nullptr) ? ParseLogTime(to) : static_cast<int64_t>(time(nullptr));
   return ((*start < 0) || (*end < 0)) ? Refusal("invalid time") : std::string();
}

int ReadLogRowLimit(json_t *arguments)
{
   int64_t limit = GetJsonIntegerArgument(arguments, "limit", DEFAULT_ROW_LIMIT);
   // Clamping comes before the cast to int, so a huge number cannot wrap: 4294967297 gives 1000,
   // while 0 and -5 give 1.
   return static_cast<int>(std::clamp<int64_t>(limit, 1, MAX_ROW_LIMIT));
}

std::string ReadLogObject(json_t *arguments, uint32_t userId, std::shared_ptr<NetObj> *object)
{
   json_t *member = json_object_get(arguments, "object");
   object->reset();
   // An empty string, a JSON null or any other type counts as no object named, and the call
   // succeeds with a null object. An integer, 0 included, goes to the lookup.
   if (!json_is_integer(member) && !(json_is_string(member) && (*json_string_value(member) != 0)))
      return std::string();
   return FindReadableObject(arguments, userId, object);
}

std::string ReadLogRangeAndObject(json_t *arguments, uint32_t userId, const char *defaultFrom, int64_t *start, int64_t *end,
                                  std::shared_ptr<NetObj> *object)
{
   std::string refusal = ReadLogTimeRange(arguments, defaultFrom, start, end);
   return refusal.empty() ? ReadLogObject(arguments, userId, object) : refusal;
}

void AddLogObjectCondition(LogStatement &statement, const wchar_t *column, const NetObj *object, uint32_t userId)
{
   if (object != nullptr)
   {
      // No access constraint is added for a named object, so the caller must have checked the
      // user's right to it, as ReadLogObject does.
      statement.append(L" AND ").append(column).append(L"=").bindInteger(object->getId());
      return;
   }
   StringBuffer constraint;
   AddObjectAccessConstraint(constraint, userId, column);
   statement.append(constraint);
}

std::string F_ListLogs(json_t *, uint32_t userId)
{
   uint64_t systemRights = GetEffectiveSystemRights(userId);
   json_t *logs = json_array();
   EnumerateLogDefinitions(
       [&](const OVCORE_LOG *log)
       {
          if (!MayReadLog(*log, systemRights))
             return;
          json_t *entry = json_object();
          json_object_set_new(entry, "name", json_string_w(log->name));
          if (log->description != nullptr)
             json_object_set_new(entry, "description", json_string(log->description));
          SetWideIfPresent(entry, "objectColumn", log->objectIdColumn);
          json_array_append_new(logs, entry);
       });
   json_t *result = json_object();
   json_object_set_new(result, "logs", logs);
   json_object_set_new(result, "count", json_integer(json_array_size(logs)));
   return JsonResult(result);
}

std::string FindReadableLog(json_t *arguments, uint32_t userId, const OVCORE_LOG **log)
{
   const char *name = GetJsonStringArgument(arguments, "log_name", "");
   if (*name == 0)
      return Refusal("log_name parameter is required");
   *log = FindLogDefinition(String(name).cstr());
   if (*log == nullptr)
   {
      // The name comes from the call and can be of any length, so the finished sentence is cut to
      // MAX_REFUSAL_BYTES.
      std::string reason = std::string("Log \"") + name + "\" not found";
      CutUTF8(&reason, MAX_REFUSAL_BYTES);
      return Refusal(reason);
   }
   if (!MayReadLog(**log, GetEffectiveSystemRights(userId)))
      return Refusal("User does not have permission to access this log");
   return std::string();
}

std::string F_GetLogSchema(json_t *arguments, uint32_t userId)
{
   const OVCORE_LOG *log = nullptr;
   std::string refusal = FindReadableLog(arguments, userId, &log);
   if (!refusal.empty())
      return refusal;
   json_t *schema = json_object();
   json_object_set_new(schema, "name", json_string_w(log->name));
   json_object_set_new(schema, "table", json_string_w(log->table));
   if (log->description != nullptr)
      json_object_set_new(schema, "description", json_string(log->description));
   SetWideIfPresent(schema, "objectColumn", log->objectIdColumn);
   json_t *columns = json_array();
   // The columns end at an entry with a null name; a definition without one would be read past its
   // end.
   for (const LogColumn *column = log->columns; column->name != nullptr; column++)
      json_array_append_new(columns, ColumnToJson(*column));
   json_object_set_new(schema, "columns", columns);
   return JsonResult(schema);
}
