// Log filters from a client's message: the conditions on the log's columns
// and the ordering, and the SQL each condition writes.
#include "ovcore-config-tools-logs.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>

#include <ctime>

// Turns the fields of a client's message into a tree of conditions and later renders that tree as
// SQL. The LogFilter constructor moves through the message with a running field id, which each
// ColumnFilter advances by the number of fields it consumed. At query time generateSql walks the
// tree and returns condition text without outer parentheses, leaving the caller to add them, while
// LIKE patterns go to a LogQueryValues that is bound to the statement afterwards. Numbers are
// written straight into the text, and time values pass through timeValue to suit the database.
#define DEBUG_TAG L"logs"

// With m_literalsFor set, the value is written into the SQL as a literal prepared for that
// connection and nothing is kept for bind. Otherwise a "?" is written and the value queued.
// Placeholders are matched by position, so conditions have to be rendered in the order in which
// they stand in the final statement.
void LogQueryValues::appendText(StringBuffer *sql, const wchar_t *value)
{
   if (m_literalsFor != nullptr)
   {
      sql->append(DBPrepareString(m_literalsFor, value));
      return;
   }
   sql->append(L'?');
   m_values.emplace_back(value);
}

void LogQueryValues::bind(db_statement_t *stmt) const
{
   // Parameters are numbered from 1. DB_BIND_STATIC hands over the stored text itself, so this
   // object must stay alive and unchanged until the statement has been executed.
   for (size_t i = 0; i < m_values.size(); i++)
      DBBind(stmt, static_cast<int>(i + 1), DB_SQLTYPE_VARCHAR, m_values[i].cstr(), DB_BIND_STATIC);
}

// The type stands at baseFieldId and its operands follow. m_fieldCount must equal the fields
// consumed, type included, because the caller finds the next filter by it. A set of two equals
// filters takes 3 + 3 + 3 = 9 fields: type, operation and member count, then three for each
// member.
ColumnFilter::ColumnFilter(const OVCPMessage &msg, const LogColumn &column, uint32_t baseFieldId, int nesting)
    : m_column(column), m_type(msg.getFieldAsUInt16(baseFieldId))
{
   switch (m_type)
   {
      case FILTER_EQUALS:
      case FILTER_LESS:
      case FILTER_GREATER:
         m_value = msg.getFieldAsInt64(baseFieldId + 1);
         m_negated = msg.getFieldAsBoolean(baseFieldId + 2);
         m_fieldCount = 3;
         break;
      case FILTER_RANGE:
         m_from = msg.getFieldAsInt64(baseFieldId + 1);
         m_to = msg.getFieldAsInt64(baseFieldId + 2);
         m_negated = msg.getFieldAsBoolean(baseFieldId + 3);
         m_fieldCount = 4;
         break;
      case FILTER_SET:
      {
         m_operation = msg.getFieldAsInt16(baseFieldId + 1);
         int count = ReadListCount(msg, baseFieldId + 2);
         m_fieldCount = 3;
         // The limit is tested before any member is read, so recursion stops here whatever count
         // the message gives.
         if (nesting >= MAX_SET_NESTING)
         {
            m_valid = false;
            break;
         }
         // Each member starts with a field of its own, so that sets nested
         // in sets cannot claim more members than the message holds fields.
         for (int i = 0; (i < count) && m_valid && msg.isFieldExist(baseFieldId + m_fieldCount); i++)
         {
            auto filter = std::make_unique<ColumnFilter>(msg, column, baseFieldId + m_fieldCount, nesting + 1);
            m_fieldCount += filter->getFieldCount();
            m_valid = filter->isValid();
            m_subFilters.push_back(std::move(filter));
         }
         break;
      }
      case FILTER_LIKE:
      {
         wchar_t *pattern = msg.getFieldAsString(baseFieldId + 1);
         m_pattern = (pattern != nullptr) ? pattern : L"";
         // m_pattern has taken its text by now, so the string obtained from the message can be
         // released.
         MemFree(pattern);
         m_negated = msg.getFieldAsBoolean(baseFieldId + 2);
         m_fieldCount = 3;
         break;
      }
      case FILTER_RELATIVE:
         m_count = msg.getFieldAsInt32(baseFieldId + 1);
         m_unit = msg.getFieldAsInt16(baseFieldId + 2);
         m_negated = msg.getFieldAsBoolean(baseFieldId + 3);
         m_fieldCount = 4;
         break;
      case FILTER_CHILDOF:
         // childOfCondition looks the value up as a 32-bit object id, so it is cut to that width
         // here.
         m_value = static_cast<uint32_t>(msg.getFieldAsInt64(baseFieldId + 1));
         m_negated = msg.getFieldAsBoolean(baseFieldId + 2);
         m_fieldCount = 3;
         break;
      case FILTER_CURRENT_PERIOD:
         m_period = msg.getFieldAsInt16(baseFieldId + 1);
         m_timeZoneOffset = msg.getFieldAsInt32(baseFieldId + 2);
         m_negated = msg.getFieldAsBoolean(baseFieldId + 3);
         m_fieldCount = 4;
         break;
      default:
         m_valid = false;
         break;
   }
   logIfInvalid();
}

void ColumnFilter::logIfInvalid() const
{
   if (!m_valid)
      ovlog_debug_tag(DEBUG_TAG, 4, L"ColumnFilter: cannot create filter of type %d for column \"%ls\"", m_type, m_column.name);
}

// Writes a time for comparison with the column. On TSDB the primary timestamp column is compared
// as a timestamp, so the number is wrapped in a conversion matching the column's seconds or
// milliseconds; elsewhere the plain number is enough. LogColumnExpression does the reverse for
// selected columns.
String ColumnFilter::timeValue(int64_t value) const
{
   StringBuffer text;
   if (((m_column.flags & LC_PRIMARY_TIMESTAMP) != 0) && (g_dbSyntax == DB_SYNTAX_TSDB))
      text.appendFormattedString((m_column.type == LC_TYPE_TIMESTAMP_MS) ? L"ms_to_timestamptz(%lld)" : L"to_timestamp(%lld)",
                                 static_cast<long long>(value));
   else
      text.appendFormattedString(L"%lld", static_cast<long long>(value));
   return text;
}

static int64_t UnitSeconds(int unit)
{
   switch (unit)
   {
      case 0:
         return 60;
      case 2:
         return 86400;
      case 3:
         return 604800;
      // Unit 1 is the hour, and any unit number not listed is treated as an hour too.
      default:
         return 3600;
   }
}

String ColumnFilter::generateSql(LogQueryValues *values) const
{
   // An empty string stands for "no condition"; callers have to test for it before adding
   // parentheses or a joining word.
   if (!m_valid)
      return String();
   StringBuffer sql;
   const wchar_t *negation = m_negated ? L"NOT " : L"";
   switch (m_type)
   {
      case FILTER_EQUALS:
         if (((m_column.flags & LC_PRIMARY_TIMESTAMP) != 0) && (g_dbSyntax == DB_SYNTAX_TSDB))
            sql.appendFormattedString(L"%ls%ls = %ls", negation, m_column.name, timeValue(m_value).cstr());
         else if ((m_column.flags & LC_QUOTED_VALUE) != 0)
            sql.appendFormattedString(L"%ls%ls = '%lld'", negation, m_column.name, static_cast<long long>(m_value));
         else
            sql.appendFormattedString(L"%ls%ls = %lld", negation, m_column.name, static_cast<long long>(m_value));
         break;
      case FILTER_RANGE:
         sql.appendFormattedString(L"%ls%ls BETWEEN %ls AND %ls", negation, m_column.name, timeValue(m_from).cstr(), timeValue(m_to).cstr());
         break;
      case FILTER_SET:
         for (const auto &filter : m_subFilters)
         {
            String condition = filter->generateSql(values);
            if (condition.isEmpty())
               continue;
            if (!sql.isEmpty())
               sql.append((m_operation == 0) ? L" AND " : L" OR ");
            // The parentheses keep each member whole, since a member may itself contain a bare OR,
            // as a nested set or an empty LIKE pattern does.
            sql.append(L'(');
            sql.append(condition);
            sql.append(L')');
         }
         break;
      case FILTER_LIKE:
         if (m_pattern.isEmpty())
         {
            // An empty pattern asks for columns without text, which may be stored as null or as
            // ''. The negated form is written out with AND and both tests reversed, because a NOT
            // in front would bind to the first test only.
            sql.appendFormattedString(m_negated ? L"(%ls IS NOT NULL) AND (%ls <> '')" : L"(%ls IS NULL) OR (%ls = '')", m_column.name,
                                      m_column.name);
         }
         else
         {
            sql.appendFormattedString(L"%ls%ls LIKE ", negation, m_column.name);
            values->appendText(&sql, m_pattern);
         }
         break;
      case FILTER_LESS:
         sql.appendFormattedString(L"%ls%ls < %ls", negation, m_column.name, timeValue(m_value).cstr());
         break;
      case FILTER_GREATER:
         sql.appendFormattedString(L"%ls%ls > %ls", negation, m_column.name, timeValue(m_value).cstr());
         break;
      case FILTER_RELATIVE:
      {
         // The start is computed when the SQL is written, so running the query again moves it
         // forward. A count of 2 with unit 2 gives now - 2 * 86400 = now - 172800. Widening the
         // count first keeps large counts from overflowing 32 bits.
         int64_t since = static_cast<int64_t>(time(nullptr)) - static_cast<int64_t>(m_count) * UnitSeconds(m_unit);
         if (m_column.type == LC_TYPE_TIMESTAMP_MS)
            since *= 1000;
         sql.appendFormattedString(L"%ls %ls %ls", m_column.name, m_negated ? L"<" : L">=", timeValue(since).cstr());
         break;
      }
      case FILTER_CHILDOF:
         sql.appendFormattedString(L"%ls%ls", negation, childOfCondition().cstr());
         break;
      case FILTER_CURRENT_PERIOD:
      {
         int64_t start, end;
         CurrentPeriodWindow(m_period, m_timeZoneOffset, time(nullptr), &start, &end);
         if (m_column.type == LC_TYPE_TIMESTAMP_MS)
         {
            start *= 1000;
            end *= 1000;
         }
         // The end is exclusive, so a record at midnight belongs to one day only; the inner
         // parentheses let NOT cover both comparisons.
         sql.appendFormattedString(L"%ls(%ls >= %ls AND %ls < %ls)", negation, m_column.name, timeValue(start).cstr(), m_column.name,
                                   timeValue(end).cstr());
         break;
      }
      default:
         break;
   }
   return sql;
}

String ColumnFilter::childOfCondition() const
{
   // An unknown object or one without children must match no rows, and an empty IN () list is not
   // portable SQL, so both give 0=1. With negation in front this becomes true for every row.
   std::shared_ptr<NetObj> object = FindObjectById(static_cast<uint32_t>(m_value));
   if (object == nullptr)
      return String(L"0=1");
   std::unique_ptr<SharedObjectArray<NetObj>> children(object->getAllChildren((m_column.flags & LC_ANY_OBJECT) == 0));
   if (children->size() == 0)
      return String(L"0=1");
   StringBuffer condition;
   condition.appendFormattedString(L"%ls IN (", m_column.name);
   for (int i = 0; i < children->size(); i++)
   {
      if (i > 0)
         condition.append(L", ");
      condition.append(children->get(i)->getId());
   }
   condition.append(L')');
   return condition;
}

// Shifts now by the offset in seconds, cuts it to midnight with UTC functions so the server's own
// time zone plays no part, and shifts the bounds back. For now = 1700000000 and offset 7200, local
// time is 00:13:20, midnight is 1700006400, and today runs from 1699999200 up to 1700085600,
// exclusive.
void CurrentPeriodWindow(int period, int32_t timeZoneOffset, time_t now, int64_t *start, int64_t *end)
{
   time_t local = now + timeZoneOffset;
   struct tm day;
   gmtime_r(&local, &day);
   day.tm_hour = 0;
   day.tm_min = 0;
   day.tm_sec = 0;
   int64_t midnight = timegm(&day);
   switch (period)
   {
      case 1: // yesterday
         *start = midnight - 86400;
         *end = midnight;
         break;
      case 2: // this week, from Monday
         *start = midnight - static_cast<int64_t>((day.tm_wday + 6) % 7) * 86400;
         *end = *start + 604800;
         break;
      case 3: // this month; timegm carries December into January
         day.tm_mday = 1;
         *start = timegm(&day);
         day.tm_mon++;
         *end = timegm(&day);
         break;
      default: // today
         *start = midnight;
         *end = midnight + 86400;
         break;
   }
   *start -= timeZoneOffset;
   *end -= timeZoneOffset;
}

// Each filter is a column name followed by the fields of its ColumnFilter, so an equals filter
// moves fieldId by 1 + 3 = 4. The first unknown column or invalid filter ends both loops, as they
// share m_valid.
LogFilter::LogFilter(const OVCPMessage &msg, const LogHandle &handle)
{
   int count = ReadListCount(msg, VID_NUM_FILTERS);
   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; (i < count) && m_valid; i++)
   {
      wchar_t name[256];
      msg.getFieldAsString(fieldId, name, 256);
      const LogColumn *column = handle.getColumnDefinition(name);
      if (column == nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LogFilter: unknown filter column \"%ls\"", name);
         m_valid = false;
         break;
      }
      auto filter = std::make_unique<ColumnFilter>(msg, *column, fieldId + 1);
      fieldId += 1 + filter->getFieldCount();
      m_valid = filter->isValid();
      m_filters.push_back(std::move(filter));
   }

   count = ReadListCount(msg, VID_NUM_ORDERING_COLUMNS);
   fieldId = VID_LIST_BASE_4;
   for (int i = 0; (i < count) && m_valid; i++, fieldId += 2)
   {
      wchar_t name[64];
      msg.getFieldAsString(fieldId, name, 64);
      const LogColumn *column = handle.getColumnDefinition(name);
      if (column == nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LogFilter: unknown ordering column \"%ls\"", name);
         m_valid = false;
         break;
      }
      // Ordering entries are two fields wide: name and descending flag. The definition's spelling
      // of the name is kept, as buildOrderClause writes it into the SQL as it is.
      m_ordering.push_back({column->name, msg.getFieldAsUInt16(fieldId + 1) != 0});
   }
}

String LogFilter::buildOrderClause() const
{
   // Without ordering columns nothing is appended; otherwise the clause brings its own leading
   // space, so buildQuerySql can add it directly to the statement.
   if (m_ordering.empty())
      return String();
   StringBuffer clause(L" ORDER BY ");
   for (size_t i = 0; i < m_ordering.size(); i++)
   {
      if (i > 0)
         clause.append(L',');
      clause.append(m_ordering[i].name);
      if (m_ordering[i].descending)
         clause.append(L" DESC");
   }
   return clause;
}
