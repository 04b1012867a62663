// Log filters of web API requests: each condition read from its JSON object,
// with the same meaning as in a client's message; a value that cannot be
// read makes the filter invalid, so it never reaches SQL.
#include "ovcore-config-tools-logs.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <jansson.h>

#include <strings.h>

// Fills the same ColumnFilter and LogFilter members from a jansson document that the message
// constructors in log-filter.cpp fill from a message, so one generateSql serves both sources. The
// LogFilter constructor walks "filters" and then "orderBy", resolves each column through the log
// handle and hands the entry to a ColumnFilter, which builds further ones for the members of a
// set. Trouble is reported through m_valid alone: the first bad entry ends the walk, and
// buildQuerySql answers an invalid filter with an empty string.
#define DEBUG_TAG L"logs"

// The position of a JSON text among the names (any case); -1 for anything
// else.
static int NameIndex(json_t *value, const char *const *names, int count)
{
   // json_object_get gives null for a missing member and json_is_string is false for null, so an
   // absent name also ends as -1.
   if (!json_is_string(value))
      return -1;
   for (int i = 0; i < count; i++)
   {
      if (strcasecmp(json_string_value(value), names[i]) == 0)
         return i;
   }
   return -1;
}

// A filter value: an integer as it stands, or a time text in seconds since
// the epoch (milliseconds for millisecond columns); false when neither.
static bool ReadValue(json_t *value, const LogColumn &column, int64_t *result)
{
   if (json_is_integer(value))
   {
      *result = json_integer_value(value);
      return true;
   }
   if (!json_is_string(value))
      return false;
   int64_t seconds = ParseTimestamp(json_string_value(value), 0);
   // Zero marks an unreadable text, so a text that names the epoch itself is refused too, while
   // the integer 0 is accepted above.
   if (seconds == 0)
      return false;
   *result = (column.type == LC_TYPE_TIMESTAMP_MS) ? seconds * 1000 : seconds;
   return true;
}

ColumnFilter::ColumnFilter(json_t *json, const LogColumn &column, int nesting) : m_column(column)
{
   static const char *const typeNames[] = {"equals", "range", "set", "like", "less", "greater", "childOf", "relative", "currentPeriod"};
   // The position in typeNames is used directly as the FILTER_ constant, so the list must keep the
   // order of those constants; -1 falls to the default case.
   m_type = NameIndex(json_object_get(json, "type"), typeNames, 9);
   m_negated = json_boolean_or(json_object_get(json, "negated"), false);
   switch (m_type)
   {
      case FILTER_EQUALS:
      case FILTER_LESS:
      case FILTER_GREATER:
      case FILTER_CHILDOF:
         m_valid = ReadValue(json_object_get(json, "value"), column, &m_value);
         break;
      case FILTER_RANGE:
         m_valid = ReadValue(json_object_get(json, "from"), column, &m_from) && ReadValue(json_object_get(json, "to"), column, &m_to);
         break;
      case FILTER_SET:
      {
         json_t *operation = json_object_get(json, "operation");
         // Only the text "or" selects OR; a missing or different operation joins the members with
         // AND.
         m_operation = (json_is_string(operation) && (strcasecmp(json_string_value(operation), "or") == 0)) ? 1 : 0;
         // Members are built by recursion, so this limit bounds the stack depth a nested document
         // can cause.
         if (nesting >= MAX_SET_NESTING)
         {
            m_valid = false;
            break;
         }
         json_t *members = json_object_get(json, "filters");
         size_t index;
         json_t *member;
         // A missing or non-array "filters" gives no iterations: m_valid keeps its initial value
         // and the set later renders as an empty condition.
         json_array_foreach(members, index, member)
         {
            auto filter = std::make_unique<ColumnFilter>(member, column, nesting + 1);
            m_valid = filter->isValid();
            m_subFilters.push_back(std::move(filter));
            if (!m_valid)
               break;
         }
         break;
      }
      case FILTER_LIKE:
      {
         json_t *pattern = json_object_get(json, "value");
         m_valid = json_is_string(pattern);
         m_pattern = json_text_or_empty(pattern);
         break;
      }
      case FILTER_RELATIVE:
      {
         static const char *const units[] = {"minute", "hour", "day", "week"};
         m_count = static_cast<int32_t>(json_integer_or(json_object_get(json, "value"), 0));
         m_unit = NameIndex(json_object_get(json, "unit"), units, 4);
         // A missing value reads as 0 and is refused here together with negative counts, so the
         // period always reaches into the past.
         m_valid = (m_unit >= 0) && (m_count > 0);
         break;
      }
      case FILTER_CURRENT_PERIOD:
      {
         static const char *const periods[] = {"today", "yesterday", "thisWeek", "thisMonth"};
         m_period = NameIndex(json_object_get(json, "period"), periods, 4);
         m_timeZoneOffset = static_cast<int32_t>(json_integer_or(json_object_get(json, "timeZoneOffset"), 0));
         m_valid = (m_period >= 0);
         break;
      }
      default:
         ovlog_debug_tag(DEBUG_TAG, 4, L"ColumnFilter: invalid or missing filter type for column \"%ls\"", column.name);
         m_valid = false;
         break;
   }
   logIfInvalid();
}

// The column an entry names; null, logged, when the log has no such column.
static const LogColumn *NamedColumn(json_t *entry, const LogHandle &handle, const wchar_t *role)
{
   String name = json_text_or_empty(json_object_get(entry, "column"));
   const LogColumn *column = handle.getColumnDefinition(name);
   if (column == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 4, L"LogFilter: unknown %ls column \"%ls\"", role, name.cstr());
   return column;
}

LogFilter::LogFilter(json_t *document, const LogHandle &handle)
{
   size_t index;
   json_t *entry;
   // The column must be resolved first, because ColumnFilter needs its type to scale time texts
   // and keeps it for writing SQL.
   json_array_foreach(json_object_get(document, "filters"), index, entry)
   {
      const LogColumn *column = NamedColumn(entry, handle, L"filter");
      m_valid = (column != nullptr);
      if (!m_valid)
         return;
      auto filter = std::make_unique<ColumnFilter>(entry, *column);
      m_valid = filter->isValid();
      m_filters.push_back(std::move(filter));
      if (!m_valid)
         return;
   }
   json_array_foreach(json_object_get(document, "orderBy"), index, entry)
   {
      const LogColumn *column = NamedColumn(entry, handle, L"ordering");
      m_valid = (column != nullptr);
      if (!m_valid)
         return;
      // The name stored is the one from the log's definition, not the caller's text, since it is
      // written into ORDER BY unquoted.
      m_ordering.push_back({column->name, json_boolean_or(json_object_get(entry, "descending"), false)});
   }
}
