// "search-log": any log with a definition, the core's or a module's, its
// statement built from the definition alone and each value given to the
// model in the JSON type its column type calls for. Filter keys that name
// no column of the definition are skipped: only the definition's own
// column names reach the statement, and values are bound to it.
#include "logs.h"
#include "aikit.h"

#include <ovcore-config-tools-logs.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-users.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <vector>

namespace
{
// Turns one call into a single SELECT over the columns of a log's definition and hands the rows
// back as JSON. F_SearchLog makes its checks first, then the helpers add their pieces to one
// LogStatement, text and bound values together. The time condition opens the WHERE clause; the
// text search and the filters start with AND and lean on it. AppendColumnList and RecordToJson
// both walk the definition from its first column, so a field's position in the result is its
// column's position there. A column whose name is null ends the definition.
const size_t MAX_KEY_CHARACTERS = 127;

bool IsTimeType(int32_t type)
{
   return (type == 5) || (type == LC_TYPE_TIMESTAMP_MS);
}

// RecordToJson asks this before its other type tests, so a type listed here goes out as a 64-bit
// integer. A type that no test claims is read as text.
bool IsSigned64Type(int32_t type)
{
   switch (type)
   {
   case 1:
   case 6:
   case 7:
   case 8:
   case 9:
   case 10:
   case 13:
   case 14:
   case 15:
   case 16:
   case 17:
   case 18:
   case 24:
      return true;
   default:
      return false;
   }
}

// The primary time column, or else the first time column; null for none.
const LogColumn *SearchTimeColumn(const OVCORE_LOG &log)
{
   const LogColumn *first = nullptr;
   for (const LogColumn *column = log.columns; column->name != nullptr; column++)
   {
      if (!IsTimeType(column->type))
         continue;
      // The flag wins wherever it stands: with a plain time column first and a flagged one third,
      // the third is returned.
      if ((column->flags & LC_PRIMARY_TIMESTAMP) != 0)
         return column;
      if (first == nullptr)
         first = column;
   }
   return first;
}

// TimescaleDB keeps the time columns of the logs as timestamps: every one
// is read back in milliseconds there.
void AppendColumnList(LogStatement &query, const OVCORE_LOG &log)
{
   for (const LogColumn *column = log.columns; column->name != nullptr; column++)
   {
      if (column != log.columns)
         query.append(L",");
      if ((g_dbSyntax == DB_SYNTAX_TSDB) && IsTimeType(column->type))
         query.append(String::format(L"timestamptz_to_ms(%ls) AS %ls", column->name, column->name));
      else
         query.append(column->name);
   }
}

void AppendTimeCondition(LogStatement &query, const LogColumn &column, int64_t start, int64_t end)
{
   // Start and end are in seconds, so a millisecond column needs both scaled: 1700000000 is
   // compared as 1700000000000. TimescaleDB takes the other branch even for this type, as its time
   // columns are timestamps.
   if ((g_dbSyntax != DB_SYNTAX_TSDB) && (column.type == LC_TYPE_TIMESTAMP_MS))
      query.append(column.name).append(L" BETWEEN ").bindInteger(start * 1000).append(L" AND ").bindInteger(end * 1000);
   else
      AppendTimeRange(query, column.name, start, end);
}

void AppendTextSearch(LogStatement &query, const OVCORE_LOG &log, const char *pattern)
{
   std::vector<const wchar_t *> textColumns;
   for (const LogColumn *column = log.columns; column->name != nullptr; column++)
      if ((column->type == 0) || (column->type == LC_TYPE_TEXT_DETAILS))
         textColumns.push_back(column->name);
   if ((pattern == nullptr) || (*pattern == 0) || textColumns.empty())
      return;
   // The brackets hold the ORs together; without them a match in the second column would let a
   // record past the time range. Columns a and b give AND (LOWER(a) LIKE LOWER(?) ESCAPE '|' OR
   // LOWER(b) LIKE LOWER(?) ESCAPE '|'), with the pattern bound twice.
   query.append(L" AND (");
   for (size_t i = 0; i < textColumns.size(); i++)
      query.append((i == 0) ? L"" : L" OR ")
          .append(String::format(L"LOWER(%ls) LIKE LOWER(", textColumns[i]))
          .bindLikePattern(pattern, false)
          .append(L") ESCAPE '|'");
   query.append(L")");
}

const LogColumn *FindColumn(const OVCORE_LOG &log, const char *key)
{
   String name(key);
   if (name.length() > MAX_KEY_CHARACTERS)
      return nullptr;
   // The match ignores case, and callers write the name as the definition spells it, not as the
   // key does.
   for (const LogColumn *column = log.columns; column->name != nullptr; column++)
      if (wcscasecmp(column->name, name.cstr()) == 0)
         return column;
   return nullptr;
}

// An array none of whose elements is a number or a text asks for a value
// among none: it matches no record rather than making the statement fail.
void AppendValueList(LogStatement &query, const wchar_t *column, json_t *values)
{
   // Built apart, so that it is known whether a usable element was found before IN is written. For
   // [5, null, "x"] the list becomes ?,? with 5 and "x" bound: the comma depends on what was kept,
   // not on the index.
   LogStatement list;
   bool empty = true;
   size_t index;
   json_t *element;
   json_array_foreach(values, index, element)
   {
      if (!json_is_integer(element) && !json_is_string(element))
         continue;
      list.append(empty ? L"" : L",");
      if (json_is_integer(element))
         list.bindInteger(json_integer_value(element));
      else
         list.bindText(json_string_value(element));
      empty = false;
   }
   if (empty)
      query.append(L" AND 1=0");
   else
      query.append(L" AND ").append(column).append(L" IN (").append(list).append(L")");
}

void AppendColumnFilters(LogStatement &query, const OVCORE_LOG &log, json_t *filters)
{
   if (!json_is_object(filters))
      return;
   const char *key;
   json_t *value;
   // Conditions add up with AND, so two keys that name the same column in different case must both
   // hold. A value such as true, 1.5 or null adds no condition.
   json_object_foreach(filters, key, value)
   {
      const LogColumn *column = FindColumn(log, key);
      if (column == nullptr)
         continue;
      if (json_is_array(value))
         AppendValueList(query, column->name, value);
      else if (json_is_string(value))
         query.append(L" AND ").append(column->name).append(L"=").bindText(json_string_value(value));
      else if (json_is_integer(value))
         query.append(L" AND ").append(column->name).append(L"=").bindInteger(json_integer_value(value));
   }
}

std::string ColumnKey(const LogColumn &column)
{
   char *name = UTF8StringFromWideString(column.name);
   std::string key = name;
   MemFree(name);
   CutUTF8(&key, MAX_KEY_CHARACTERS);
   return key;
}

json_t *TimeValueToJson(const LogColumn &column, int64_t value)
{
   if (value == 0)
      return json_null();
   // AppendColumnList already had TimescaleDB turn its values into milliseconds, and scaling them
   // again would give a wrong date. Elsewhere a type 5 value of 1700000000 becomes 1700000000000
   // before it is formatted.
   bool milliseconds = (g_dbSyntax == DB_SYNTAX_TSDB) || (column.type == LC_TYPE_TIMESTAMP_MS);
   return json_string(FormatISO8601TimestampMs(milliseconds ? value : value * 1000).c_str());
}

// A log without an object column keeps no record from the user, so the
// name of an object it may not read stays out.
void AddObjectName(json_t *record, const LogColumn &column, uint32_t objectId, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   // The name is left out for an object that is not found, has no name or is closed to this user;
   // the id stays in the record either way.
   if ((object == nullptr) || (*object->getName() == 0) || !object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return;
   std::string key = ColumnKey(column) + "_name";
   json_object_set_new(record, key.c_str(), json_string_w(object->getName()));
}

// A text column that is NULL leaves its key out of the record, while a zero time keeps its key
// with a JSON null. The caller owns the returned object.
json_t *RecordToJson(db_result_t *result, int row, const OVCORE_LOG &log, uint32_t userId)
{
   json_t *record = json_object();
   int index = 0;
   for (const LogColumn *column = log.columns; column->name != nullptr; column++, index++)
   {
      std::string key = ColumnKey(*column);
      if (IsSigned64Type(column->type))
         json_object_set_new(record, key.c_str(), json_integer(DBGetFieldInt64(result, row, index)));
      else if ((column->type >= 2) && (column->type <= 4))
      {
         uint32_t id = DBGetFieldUInt32(result, row, index);
         json_object_set_new(record, key.c_str(), json_integer(id));
         if (column->type == 2)
            AddObjectName(record, *column, id, userId);
      }
      else if (IsTimeType(column->type))
         json_object_set_new(record, key.c_str(), TimeValueToJson(*column, DBGetFieldInt64(result, row, index)));
      else if (!DBIsNull(result, row, index))
         json_object_set_new(record, key.c_str(), json_string_w(DBGetFieldAsString(result, row, index).cstr()));
   }
   return record;
}

} // namespace

std::string F_SearchLog(json_t *arguments, uint32_t userId)
{
   const OVCORE_LOG *log = nullptr;
   // An empty string means that the step passed. The checks that can refuse come before a
   // connection is taken, so their early returns have nothing to release.
   std::string refusal = FindReadableLog(arguments, userId, &log);
   if (!refusal.empty())
      return refusal;
   int64_t start, end;
   refusal = ReadLogTimeRange(arguments, "-60m", &start, &end);
   if (!refusal.empty())
      return refusal;
   const LogColumn *timeColumn = SearchTimeColumn(*log);
   if (timeColumn == nullptr)
      return Refusal("Log does not have a timestamp column");
   std::shared_ptr<NetObj> object;
   if (log->objectIdColumn != nullptr)
   {
      refusal = ReadLogObject(arguments, userId, &object);
      if (!refusal.empty())
         return refusal;
   }

   LogStatement query(L"SELECT ");
   AppendColumnList(query, *log);
   query.append(L" FROM ").append(log->table).append(L" WHERE ");
   AppendTimeCondition(query, *timeColumn, start, end);
   if (log->objectIdColumn != nullptr)
      AddLogObjectCondition(query, log->objectIdColumn, object.get(), userId);
   AppendTextSearch(query, *log, GetJsonStringArgument(arguments, "text_pattern"));
   AppendColumnFilters(query, *log, json_object_get(arguments, "filters"));
   query.append(L" ORDER BY ").append(timeColumn->name).append(L" DESC");
   // The limit goes on last, once the text is complete; with the newest records sorted first, the
   // rows it keeps are the latest ones.
   query.limitRows(ReadLogRowLimit(arguments));
   ovlog_debug_tag(L"ai.tools", 7, L"F_SearchLog: executing query: %ls", query.text());

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = query.select(hdb, "F_SearchLog");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return LogQueryFailed();
   }
   json_t *records = json_array();
   int rows = DBGetNumRows(result);
   for (int row = 0; row < rows; row++)
      json_array_append_new(records, RecordToJson(result, row, *log, userId));
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   json_t *answer = json_object();
   // This counts the records returned, so more may match when the row limit is reached.
   json_object_set_new(answer, "count", json_integer(rows));
   json_object_set_new(answer, "records", records);
   return JsonResult(answer);
}
