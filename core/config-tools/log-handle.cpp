// One open view of a log: the filtered query in the database's dialect, its
// buffered rows bounded by the highest record id at query time, pages of
// them as tables, and the details of one record.
#include "ovcore-config-tools-logs.h"
#include "ovcore-kernel-configvars.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtable.h>
#include <ovtime.h>

#include <algorithm>
#include <climits>
#include <cwchar>

// Holds the state of one opened log: the filter, the highest record id when the query was made,
// the row limit and the buffered result set. query() sets the filter and id bound and fetches the
// first rows; getData() then serves pages from the buffer and runs the same query again with a
// higher limit when a page reaches past it. listedColumns() decides both the SELECT list and the
// table columns, so cells can be matched by position. Queries and record details share one object
// access constraint.
#define DEBUG_TAG L"logs"

LogHandle::~LogHandle()
{
   deleteQueryResults();
}

// The handle owns m_resultSet. Resetting it to null prevents a second free and marks that there
// are no rows; runQuery overwrites the pointer, so this has to be called before it.
void LogHandle::deleteQueryResults()
{
   if (m_resultSet != nullptr)
   {
      DBFreeResult(m_resultSet);
      m_resultSet = nullptr;
   }
}

const LogColumn *LogHandle::getColumnDefinition(const wchar_t *name) const
{
   // The column array ends with an entry whose name is null. The search covers all columns, so a
   // filter may also name detail or zone columns that are not listed.
   for (const LogColumn *column = m_definition->columns; column->name != nullptr; column++)
   {
      if (wcscasecmp(column->name, name) == 0)
         return column;
   }
   return nullptr;
}

bool IsLogDetailType(int32_t type)
{
   return (type == LC_TYPE_TEXT_DETAILS) || (type == LC_TYPE_JSON_DETAILS);
}

std::vector<const LogColumn *> LogHandle::listedColumns() const
{
   std::vector<const LogColumn *> columns;
   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING);
   for (const LogColumn *column = m_definition->columns; column->name != nullptr; column++)
   {
      if (!IsLogDetailType(column->type) && (zoning || (column->type != LC_TYPE_ZONE_UIN)))
         columns.push_back(column);
   }
   return columns;
}

std::vector<const LogColumn *> LogHandle::detailColumns() const
{
   std::vector<const LogColumn *> columns;
   for (const LogColumn *column = m_definition->columns; column->name != nullptr; column++)
   {
      // A column flagged LC_DETAIL without a detail type is found here and in listedColumns as
      // well, so it is sent both in pages and in details.
      if (IsLogDetailType(column->type) || ((column->flags & LC_DETAIL) != 0))
         columns.push_back(column);
   }
   return columns;
}

void LogHandle::getColumnInfo(OVCPMessage *msg) const
{
   uint32_t fieldId = VID_LIST_BASE;
   std::vector<const LogColumn *> columns = listedColumns();
   for (const LogColumn *column : columns)
   {
      msg->setField(fieldId, column->name);
      msg->setField(fieldId + 1, static_cast<int16_t>(column->type));
      if (column->description != nullptr)
         msg->setField(fieldId + 2, column->description);
      msg->setField(fieldId + 3, column->flags);
      // Each column owns a block of ten field ids, of which four at most are used; a missing
      // description leaves its field out.
      fieldId += 10;
   }
   msg->setField(VID_NUM_COLUMNS, static_cast<uint32_t>(columns.size()));
   if (m_definition->recordIdColumn != nullptr)
      msg->setField(VID_RECORD_ID_COLUMN, m_definition->recordIdColumn);
   if (m_definition->objectIdColumn != nullptr)
      msg->setField(VID_OBJECT_ID_COLUMN, m_definition->objectIdColumn);
   msg->setField(VID_HAS_DETAIL_COLUMNS, static_cast<int16_t>(detailColumns().empty() ? 0 : 1));
}

// On TSDB the primary timestamp is stored as a timestamp, so it is converted back to a number of
// seconds or milliseconds. Readers of the result can then treat time columns alike on all
// databases.
String LogColumnExpression(const LogColumn &column)
{
   StringBuffer expression;
   if (((column.flags & LC_PRIMARY_TIMESTAMP) != 0) && (g_dbSyntax == DB_SYNTAX_TSDB))
      expression.appendFormattedString((column.type == LC_TYPE_TIMESTAMP_MS) ? L"timestamptz_to_ms(%ls)" : L"date_part('epoch',%ls)::int",
                                       column.name);
   else
      expression.append(column.name);
   return expression;
}

String LogHandle::columnList() const
{
   StringBuffer list;
   for (const LogColumn *column : listedColumns())
   {
      if (!list.isEmpty())
         list.append(L',');
      list.append(LogColumnExpression(*column));
   }
   return list;
}

// Logs that need no system right are governed by object rights alone, so
// their rows are always constrained; for the others the constraint is the
// administrator's choice.
bool LogHandle::isObjectConstrained(uint32_t userId) const
{
   // User 0 is exempt, and a log without an object id column has nothing to constrain by.
   if ((userId == 0) || (m_definition->objectIdColumn == nullptr))
      return false;
   return (m_definition->requiredAccess == 0) || ConfigReadBoolean(L"Server.Security.ExtendedLogQueryAccessControl", false);
}

String LogHandle::objectAccessConstraint(uint32_t userId) const
{
   return isObjectConstrained(userId) ? BuildLogObjectAccessConstraint(m_definition->objectIdColumn, userId) : String();
}

// Builds the statement in three parts: the dialect's opening, the conditions, and the dialect's
// row limit. With a maxRecordId of 500 and one filter the middle reads " WHERE id<=500 AND (...)"
// for a record id column named id. A negative maxRecordId leaves that bound out. An invalid filter
// gives an empty string, which must not be taken for a query without conditions.
String LogHandle::buildQuerySql(const LogFilter &filter, int64_t maxRecordId, uint32_t userId, LogQueryValues *values) const
{
   if (!filter.isValid())
      return String();

   StringBuffer sql;
   String columns = columnList();
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_MSSQL:
         sql.appendFormattedString(L"SELECT TOP %u %ls FROM %ls", m_rowLimit, columns.cstr(), m_definition->table);
         break;
      case DB_SYNTAX_ORACLE:
         // Oracle assigns ROWNUM before sorting, so the ordered query is nested and limited from
         // outside. The parenthesis opened here is closed in the second switch, and the two must
         // be changed together.
         sql.appendFormattedString(L"SELECT * FROM (SELECT %ls FROM %ls", columns.cstr(), m_definition->table);
         break;
      case DB_SYNTAX_INFORMIX:
         sql.appendFormattedString(L"SELECT FIRST %u %ls FROM %ls", m_rowLimit, columns.cstr(), m_definition->table);
         break;
      default:
         sql.appendFormattedString(L"SELECT %ls FROM %ls", columns.cstr(), m_definition->table);
         break;
   }

   const wchar_t *clause = L" WHERE ";
   if (maxRecordId >= 0)
   {
      sql.appendFormattedString(L" WHERE %ls<=%lld", m_definition->recordIdColumn, static_cast<long long>(maxRecordId));
      clause = L" AND ";
   }
   // A condition that renders empty (a set of empty members) restricts
   // nothing; written as "()" it would make the query fail.
   for (size_t i = 0; i < filter.getNumColumnFilters(); i++)
   {
      String condition = filter.getColumnFilter(i).generateSql(values);
      if (condition.isEmpty())
         continue;
      // The parentheses are needed because a condition may contain OR at its top level, which
      // would otherwise escape the record id bound and the access constraint.
      sql.appendFormattedString(L"%ls(%ls)", clause, condition.cstr());
      clause = L" AND ";
   }
   String constraint = objectAccessConstraint(userId);
   if (!constraint.isEmpty())
      sql.appendFormattedString(L"%ls(%ls)", clause, constraint.cstr());
   sql.append(filter.buildOrderClause());

   switch (g_dbSyntax)
   {
      case DB_SYNTAX_ORACLE:
         sql.appendFormattedString(L") WHERE ROWNUM<=%u", m_rowLimit);
         break;
      case DB_SYNTAX_DB2:
         sql.appendFormattedString(L" FETCH FIRST %u ROWS ONLY", m_rowLimit);
         break;
      case DB_SYNTAX_MSSQL:
      case DB_SYNTAX_INFORMIX:
         break;
      default:
         sql.appendFormattedString(L" LIMIT %u", m_rowLimit);
         break;
   }
   return sql;
}

// The caller owns the result and frees it with DBFreeResult; null means that preparing or running
// failed. The connection goes back to the pool on both paths, and the values need to live only
// until this call returns.
db_result_t *LogHandle::selectBound(const String &sql, const LogQueryValues &values) const
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = nullptr;
   db_statement_t *stmt = DBPrepare(hdb, sql);
   if (stmt != nullptr)
   {
      values.bind(stmt);
      result = DBSelectPrepared(stmt);
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return result;
}

// Needs m_filter and m_maxRecordId set by query() and the old result already freed. On failure
// m_resultSet is null.
bool LogHandle::runQuery(uint32_t userId)
{
   int64_t startTime = GetCurrentTimeMs();
   LogQueryValues values;
   String sql = buildQuerySql(*m_filter, m_maxRecordId, userId, &values);
   ovlog_debug_tag(DEBUG_TAG, 4, L"LOG QUERY: %ls", sql.cstr());
   m_resultSet = selectBound(sql, values);
   if (m_resultSet == nullptr)
      return false;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Log query successful, %d rows fetched in %d ms", DBGetNumRows(m_resultSet),
                   static_cast<int>(GetCurrentTimeMs() - startTime));
   return true;
}

bool LogHandle::query(std::unique_ptr<LogFilter> filter, int64_t *rowCount, uint32_t userId)
{
   deleteQueryResults();
   m_filter = std::move(filter);
   *rowCount = 0;
   if (!m_filter->isValid())
      return false;

   // The highest id is taken before the query itself, so records written later do not shift the
   // pages when getData fetches again. An empty log gives 0 through coalesce.
   m_maxRecordId = -1;
   StringBuffer sql;
   sql.appendFormattedString(L"SELECT coalesce(max(%ls),0) FROM %ls", m_definition->recordIdColumn, m_definition->table);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, sql);
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
      m_maxRecordId = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);

   if (!runQuery(userId))
      return false;
   *rowCount = DBGetNumRows(m_resultSet);
   return true;
}

// A record the user may not see in a query is no record for the details
// either.
void LogHandle::appendRecordConstraint(StringBuffer *sql, uint32_t userId) const
{
   String constraint = objectAccessConstraint(userId);
   if (!constraint.isEmpty())
      sql->appendFormattedString(L" AND (%ls)", constraint.cstr());
}

Table *LogHandle::createTable() const
{
   auto table = new Table();
   for (const LogColumn *column : listedColumns())
      table->addColumn(column->name, 0);
   return table;
}

// Gives the exclusive end row of a page, which is also the number of rows to fetch for it: start
// 100 with 50 rows gives 150. The page width is capped first, then the end; a sum beyond INT64_MAX
// is replaced by that value instead of overflowing.
int64_t PageRowLimit(int64_t startRow, int64_t numRows)
{
   if ((startRow < 0) || (numRows < 0))
      return 0;
   numRows = std::min(numRows, MAX_LOG_PAGE_ROWS);
   int64_t end = (startRow > INT64_MAX - numRows) ? INT64_MAX : startRow + numRows;
   return std::min(end, MAX_LOG_ROW_LIMIT);
}

Table *LogHandle::getData(int64_t startRow, int64_t numRows, bool refresh, uint32_t userId)
{
   ovlog_debug(4, L"Log data request: startRow=%lld, numRows=%lld, refresh=%ls, userId=%u", static_cast<long long>(startRow),
               static_cast<long long>(numRows), refresh ? L"true" : L"false", userId);
   // A page is read from the buffered result, which the row limit bounds:
   // pages beyond MAX_LOG_ROW_LIMIT or wider than MAX_LOG_PAGE_ROWS would
   // have one request pull a whole table into memory.
   if ((m_resultSet == nullptr) || (startRow < 0) || (numRows <= 0) || (startRow >= MAX_LOG_ROW_LIMIT))
      return createTable();
   int64_t rows = DBGetNumRows(m_resultSet);
   int64_t end = PageRowLimit(startRow, numRows);
   // A buffer that ends at or before the page's end may be incomplete and needs a closer look;
   // otherwise the page is served without touching the database.
   if (refresh || (rows <= end))
   {
      // Having as many rows as the limit means the query may have been cut off. Fewer rows mean
      // everything matching is buffered, so a new query would bring nothing for this page.
      if (refresh || (rows >= m_rowLimit))
      {
         // Grows by at least 1000 rows so that paging forward does not query again for each page.
         // From a limit of 1000, an end of 1040 raises it to 2000 and an end of 2500 raises it to
         // 2500.
         if (end > m_rowLimit)
            m_rowLimit = static_cast<uint32_t>((end - m_rowLimit < 1000) ? m_rowLimit + 1000 : end);
         deleteQueryResults();
         // A refresh keeps the filter and m_maxRecordId, so it does not bring in records with
         // higher ids; only query() moves that bound. Null tells the caller of a failed query, as
         // distinct from an empty page.
         if (!runQuery(userId))
            return nullptr;
         rows = DBGetNumRows(m_resultSet);
      }
      else if (startRow >= rows)
      {
         return createTable();
      }
   }

   Table *table = createTable();
   int columns = table->getNumColumns();
   // The last page may be shorter than requested, and if startRow lies past the rows of a new
   // query the loop adds none.
   int64_t last = std::min(rows, end);
   for (int64_t row = startRow; row < last; row++)
   {
      table->addRow();
      for (int column = 0; column < columns; column++)
         table->set(column, DBGetFieldAsString(m_resultSet, static_cast<int>(row), column));
   }
   return table;
}

// Writes the column descriptions in blocks of ten ids from VID_LIST_BASE while building the SELECT
// list, then the values one id apart from VID_LIST_BASE_2, both in the same column order.
// Descriptions and count are set even when the lookup fails, and each path sets VID_RCC once.
void LogHandle::getRecordDetails(int64_t recordId, OVCPMessage *msg, uint32_t userId) const
{
   std::vector<const LogColumn *> columns = detailColumns();
   StringBuffer sql(L"SELECT ");
   uint32_t fieldId = VID_LIST_BASE;
   for (size_t i = 0; i < columns.size(); i++, fieldId += 10)
   {
      msg->setField(fieldId, columns[i]->name);
      msg->setField(fieldId + 1, columns[i]->type);
      if (columns[i]->description != nullptr)
         msg->setField(fieldId + 2, columns[i]->description);
      if (i > 0)
         sql.append(L',');
      sql.append(columns[i]->name);
   }
   msg->setField(VID_NUM_COLUMNS, static_cast<uint32_t>(columns.size()));
   // Without detail columns the SELECT list would be empty, so the reply ends here before any SQL
   // is run.
   if (columns.empty())
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_LOG_DETAILS_NOT_AVAILABLE));
      return;
   }

   sql.appendFormattedString(L" FROM %ls WHERE %ls=%lld", m_definition->table, m_definition->recordIdColumn, static_cast<long long>(recordId));
   appendRecordConstraint(&sql, userId);
   db_result_t *result = selectBound(sql, LogQueryValues());
   if (result == nullptr)
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_DB_FAILURE));
      return;
   }
   if (DBGetNumRows(result) == 0)
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_NO_SUCH_LOG_RECORD));
   }
   else
   {
      for (size_t i = 0; i < columns.size(); i++)
      {
         // A null value leaves its field out, so its position in the id range shows which column
         // had no value.
         if (!DBIsNull(result, 0, static_cast<int>(i)))
            msg->setField(VID_LIST_BASE_2 + static_cast<uint32_t>(i), DBGetFieldAsString(result, 0, static_cast<int>(i)));
      }
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   }
   DBFreeResult(result);
}
