// The web API's forms of a log: the column descriptions, a page of a
// filtered query as records, and one record, each value typed by its column.
#include "ovcore-config-tools-logs.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <jansson.h>

#include <algorithm>
#include <string>

// Runs log queries and returns the rows as jansson values that the caller owns. A page request
// sets the row limit, builds its SQL through the same buildQuerySql that serves client sessions,
// and converts only the rows from the offset on; it does not touch the handle's buffered result
// set. RecordOf and CellValue turn a row into an object by position, so the column vector given to
// them must have the order of the SELECT list. A single record is selected with its detail columns
// as well, under the same object access constraint.
#define DEBUG_TAG L"logs"

// A record member name is the column name, cut to what JSON clients keep.
static const size_t MAX_MEMBER_NAME_BYTES = 191;

static bool IsTextType(int32_t type)
{
   // The range above 24 is open-ended, so a type number without a branch of its own in CellValue
   // is sent as text.
   return (type == 0) || (type == LC_TYPE_TEXT_DETAILS) || (type == 19) || (type > 24);
}

static json_t *TimeValue(int64_t value, bool milliseconds)
{
   // Zero stands for a time that is not set and becomes null rather than a date in 1970.
   if (value == 0)
      return json_null();
   std::string text = milliseconds ? FormatISO8601TimestampMs(value) : FormatISO8601Timestamp(value);
   return json_string(text.c_str());
}

static json_t *CellValue(db_result_t *result, int row, int column, int32_t type)
{
   if (type == 5)
      return TimeValue(DBGetFieldInt64(result, row, column), false);
   if (type == LC_TYPE_TIMESTAMP_MS)
      return TimeValue(DBGetFieldInt64(result, row, column), true);
   // Null is kept only for text and JSON columns; for the remaining types the cell goes on to the
   // integer conversion below.
   if (DBIsNull(result, row, column) && ((type == LC_TYPE_JSON_DETAILS) || IsTextType(type)))
      return json_null();
   if (type == LC_TYPE_JSON_DETAILS)
   {
      String text = DBGetFieldAsString(result, row, column);
      json_t *parsed = json_loads(WideToUTF8(text.cstr()).c_str(), 0, nullptr);
      // With flags 0 json_loads accepts only an object or an array at the top. A stored {"a":1} is
      // embedded as an object, while a stored 42 or broken JSON is returned as a string, so the
      // content is not lost.
      return (parsed != nullptr) ? parsed : json_string_w(text);
   }
   if (IsTextType(type))
      return json_string_w(DBGetFieldAsString(result, row, column));
   return json_integer(DBGetFieldInt64(result, row, column));
}

static json_t *RecordOf(db_result_t *result, int row, const std::vector<const LogColumn *> &columns)
{
   json_t *record = json_object();
   for (size_t i = 0; i < columns.size(); i++)
   {
      std::string name = WideToUTF8(columns[i]->name).substr(0, MAX_MEMBER_NAME_BYTES);
      // json_object_set_new takes over the reference to the cell value, so it must not be released
      // here. Should two names become equal after the cut, the later column replaces the earlier
      // one.
      json_object_set_new(record, name.c_str(), CellValue(result, row, static_cast<int>(i), columns[i]->type));
   }
   return record;
}

// Unlike listedColumns this keeps the detail columns, as both the column description and the
// single record include them. Zone columns appear only while zoning is enabled.
std::vector<const LogColumn *> LogHandle::jsonColumns() const
{
   std::vector<const LogColumn *> columns;
   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING);
   for (const LogColumn *column = m_definition->columns; column->name != nullptr; column++)
   {
      if (zoning || (column->type != LC_TYPE_ZONE_UIN))
         columns.push_back(column);
   }
   return columns;
}

json_t *LogHandle::getColumnInfoAsJson() const
{
   json_t *array = json_array();
   for (const LogColumn *column : jsonColumns())
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "name", json_string_w(column->name));
      json_object_set_new(entry, "description", (column->description != nullptr) ? json_string_w(column->description) : json_null());
      json_object_set_new(entry, "type", json_string(LogColumnTypeName(column->type)));
      json_object_set_new(entry, "recordId", json_boolean((column->flags & LC_RECORD_ID) != 0));
      json_object_set_new(entry, "detail", json_boolean(IsLogDetailType(column->type)));
      json_array_append_new(array, entry);
   }
   return array;
}

String LogHandle::buildPagedQuerySql(const LogFilter &filter, int64_t offset, int64_t limit, uint32_t userId, LogQueryValues *values)
{
   // buildQuerySql reads m_rowLimit, so it has to be set first, and it stays changed in the handle
   // afterwards. The -1 leaves out the bound on the record id.
   m_rowLimit = static_cast<uint32_t>(PageRowLimit(offset, limit));
   return buildQuerySql(filter, -1, userId, values);
}

json_t *LogHandle::queryAsJson(const LogFilter &filter, int64_t offset, int64_t limit, uint32_t userId)
{
   int64_t startTime = GetCurrentTimeMs();
   // A page that cannot hold rows gives an empty array without a query; null is kept for an
   // invalid filter or a failed query.
   if ((offset < 0) || (limit <= 0) || (offset >= MAX_LOG_ROW_LIMIT))
      return json_array();
   LogQueryValues values;
   String sql = buildPagedQuerySql(filter, offset, limit, userId, &values);
   if (sql.isEmpty())
      return nullptr;
   ovlog_debug_tag(DEBUG_TAG, 4, L"LOG QUERY: %ls", sql.cstr());
   db_result_t *result = selectBound(sql, values);
   if (result == nullptr)
      return nullptr;
   std::vector<const LogColumn *> columns = listedColumns();
   json_t *records = json_array();
   int rows = DBGetNumRows(result);
   // The database is asked for all rows up to the end of the page and the leading ones are skipped
   // here: offset 100 with limit 50 selects 150 rows and returns rows 100 to 149.
   for (int64_t row = offset; row < std::min<int64_t>(rows, m_rowLimit); row++)
      json_array_append_new(records, RecordOf(result, static_cast<int>(row), columns));
   DBFreeResult(result);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Log query successful, %d records returned in %d ms", static_cast<int>(json_array_size(records)),
                   static_cast<int>(GetCurrentTimeMs() - startTime));
   return records;
}

uint32_t LogHandle::getRecordAsJson(int64_t recordId, json_t **record, uint32_t userId) const
{
   std::vector<const LogColumn *> columns = jsonColumns();
   StringBuffer sql(L"SELECT ");
   for (size_t i = 0; i < columns.size(); i++)
   {
      if (i > 0)
         sql.append(L',');
      sql.append(LogColumnExpression(*columns[i]));
   }
   sql.appendFormattedString(L" FROM %ls WHERE %ls=%lld", m_definition->table, m_definition->recordIdColumn, static_cast<long long>(recordId));
   appendRecordConstraint(&sql, userId);
   db_result_t *result = selectBound(sql, LogQueryValues());
   if (result == nullptr)
      return RCC_DB_FAILURE;
   // A record hidden by the access constraint gives this same code as one that does not exist.
   // *record is written only on success.
   uint32_t rcc = RCC_NO_SUCH_LOG_RECORD;
   if (DBGetNumRows(result) > 0)
   {
      *record = RecordOf(result, 0, columns);
      rcc = RCC_SUCCESS;
   }
   DBFreeResult(result);
   return rcc;
}
