// Server logs as clients browse them: the log definitions (database tables
// shown as logs), filters that clients build over a log's columns, and log
// handles that run a filtered query and hand its rows out page by page.
// Client sessions open handles by name through the handle registry; a
// handle is usable only from the session that opened it.
//
// Filters name columns of the log's definition only, and the SQL takes the
// definition's names, never the client's text; text values reach the
// database as bound parameters.
//
// Thread-safety: the registry functions may be called from any thread. A
// handle's operations run with its lock held (AcquireLogHandleObject takes
// it); the registry's lock is never held while a handle's lock is taken.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class LogHandle;
class NetObj;
class OVCPMessage;
class Table;
struct db_handle_t;
struct db_result_t;
struct db_statement_t;
typedef struct json_t json_t;

// Column flags.
#define LC_PRIMARY_TIMESTAMP 0x01
#define LC_QUOTED_VALUE      0x02
#define LC_RECORD_ID         0x04
#define LC_DETAIL            0x08
#define LC_INTERFACE_ID      0x10
#define LC_ANY_OBJECT        0x20

// Column types the log machinery treats specially.
#define LC_TYPE_ZONE_UIN       9
#define LC_TYPE_TEXT_DETAILS   11
#define LC_TYPE_JSON_DETAILS   12
#define LC_TYPE_TIMESTAMP_MS   21

struct LogColumn
{
   const wchar_t *name;
   const wchar_t *description;
   int32_t type;
   uint32_t flags;
};

// A log definition; the column list ends at the first entry without a name.
struct OVCORE_LOG
{
   const wchar_t *name;
   const wchar_t *table;
   const wchar_t *recordIdColumn;
   const wchar_t *objectIdColumn;
   uint64_t requiredAccess;
   const char *description;
   LogColumn columns[32];
};

// The definition whose name or table is that text (any case): built-in
// logs first, then modules' logs while the server is not shutting down;
// null when there is none.
const OVCORE_LOG *FindLogDefinition(const wchar_t *name);
// The same, matching log names only (how clients open logs).
const OVCORE_LOG *FindLogDefinitionByName(const wchar_t *name);
// Every definition in lookup order; the callback must not be empty.
void EnumerateLogDefinitions(const std::function<void(const OVCORE_LOG *)> &callback);
// The name of a column type code; "unknown" for codes no column type has.
const char *LogColumnTypeName(int type);

// The text values of a query's conditions: bound in order to the query's
// "?" marks, or, for the text a client is shown, written into it as quoted
// literals of the database.
class LogQueryValues
{
 public:
   // With a connection the values are written into the text instead.
   explicit LogQueryValues(db_handle_t *literalsFor = nullptr) : m_literalsFor(literalsFor) {}
   void appendText(StringBuffer *sql, const wchar_t *value);
   void bind(db_statement_t *stmt) const;

 private:
   db_handle_t *m_literalsFor;
   std::vector<String> m_values;
};

enum ColumnFilterType
{
   FILTER_EQUALS = 0,
   FILTER_RANGE = 1,
   FILTER_SET = 2,
   FILTER_LIKE = 3,
   FILTER_LESS = 4,
   FILTER_GREATER = 5,
   FILTER_CHILDOF = 6,
   FILTER_RELATIVE = 7,
   FILTER_CURRENT_PERIOD = 8
};

// Deeper sets are refused: each level costs a frame of the reader, and a
// client's request could otherwise nest them until the stack ends.
const int MAX_SET_NESTING = 16;

// The window of a current-period filter as UTC seconds, from the user's
// midnight (timeZoneOffset seconds east of UTC): period 1 yesterday, 2 this
// week from Monday, 3 this month, anything else today.
void CurrentPeriodWindow(int period, int32_t timeZoneOffset, time_t now, int64_t *start, int64_t *end);

// One condition on one column of the log.
class ColumnFilter
{
 public:
   // The filter a JSON object describes; inside a set the set's column
   // applies.
   ColumnFilter(json_t *json, const LogColumn &column, int nesting = 0);
   // The filter whose type field is baseFieldId; nesting counts the sets
   // around it.
   ColumnFilter(const OVCPMessage &msg, const LogColumn &column, uint32_t baseFieldId, int nesting = 0);

   bool isValid() const { return m_valid; }
   // Message fields the filter takes after its base field.
   uint32_t getFieldCount() const { return m_fieldCount; }
   // The condition, its text values added to values; empty when the filter
   // yields nothing.
   String generateSql(LogQueryValues *values) const;

 private:
   String timeValue(int64_t value) const;
   String childOfCondition() const;
   void logIfInvalid() const;

   const LogColumn &m_column;
   int m_type;
   bool m_negated = false;
   bool m_valid = true;
   uint32_t m_fieldCount = 1;
   int64_t m_value = 0;
   int64_t m_from = 0;
   int64_t m_to = 0;
   int m_operation = 0;
   std::vector<std::unique_ptr<ColumnFilter>> m_subFilters;
   String m_pattern;
   int32_t m_count = 0;
   int m_unit = 0;
   int m_period = 0;
   int32_t m_timeZoneOffset = 0;
};

struct LogOrderingColumn
{
   String name;
   bool descending;
};

class LogFilter
{
 public:
   // VID_NUM_FILTERS column filters from VID_LIST_BASE and
   // VID_NUM_ORDERING_COLUMNS ordering entries from VID_LIST_BASE_4; a column
   // the log does not have makes the filter invalid.
   LogFilter(const OVCPMessage &msg, const LogHandle &handle);
   // The "filters" and "orderBy" arrays of a web API request; the same
   // rules, and the filters read before an invalid one stay.
   LogFilter(json_t *document, const LogHandle &handle);

   bool isValid() const { return m_valid; }
   size_t getNumColumnFilters() const { return m_filters.size(); }
   const ColumnFilter &getColumnFilter(size_t index) const { return *m_filters[index]; }
   String buildOrderClause() const;

 private:
   std::vector<std::unique_ptr<ColumnFilter>> m_filters;
   std::vector<LogOrderingColumn> m_ordering;
   bool m_valid = true;
};

// The widest page one data request reads, and the deepest row paging
// reaches: bounds of the buffered result a handle holds.
const int64_t MAX_LOG_PAGE_ROWS = 10000;
const int64_t MAX_LOG_ROW_LIMIT = 1000000;

// The condition that keeps a query on the object id column to the event
// sources of the object index the user may read, so rows of objects no
// longer in it stay hidden too; empty when the user may read every source,
// "1=0" when none.
String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId);
// The same over the event sources admits accepts: the others count as
// unreadable, and the condition is never empty, since a source that is gone
// is not among those admitted.
String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId, const std::function<bool(const NetObj &)> &admits);
// The row after a page, in 64 bits and within the bounds above: a wider
// page is cut to MAX_LOG_PAGE_ROWS; 0 for a negative start or width.
int64_t PageRowLimit(int64_t startRow, int64_t numRows);
// Columns of type 11 or 12, shown only among a record's details.
bool IsLogDetailType(int32_t type);
// The column as a select list names it: TimescaleDB keeps the primary time
// column as a timestamp, and clients read seconds or milliseconds.
String LogColumnExpression(const LogColumn &column);

class LogHandle
{
 public:
   explicit LogHandle(const OVCORE_LOG *definition) : m_definition(definition) {}
   ~LogHandle();
   LogHandle(const LogHandle &) = delete;
   LogHandle &operator=(const LogHandle &) = delete;

   void lock() { m_lock.lock(); }
   void unlock() { m_lock.unlock(); }

   const OVCORE_LOG *getDefinition() const { return m_definition; }
   // The column of that name (any case); null when the log has none.
   const LogColumn *getColumnDefinition(const wchar_t *name) const;
   void getColumnInfo(OVCPMessage *msg) const;
   // Takes the filter, bounds the rows by the log's current highest record
   // id and runs the query; false on a database failure or an invalid
   // filter.
   bool query(std::unique_ptr<LogFilter> filter, int64_t *rowCount, uint32_t userId);
   // The page as text cells, for the caller; null when the query had to run
   // again and failed.
   Table *getData(int64_t startRow, int64_t numRows, bool refresh, uint32_t userId);
   // Details of a record the user's query could show; a record the object
   // constraint hides is no such record.
   void getRecordDetails(int64_t recordId, OVCPMessage *msg, uint32_t userId) const;
   // The query's text (no record id bound when maxRecordId is below 0); the
   // text values are bound from values, or written in when values carries a
   // connection. Empty for an invalid filter.
   String buildQuerySql(const LogFilter &filter, int64_t maxRecordId, uint32_t userId, LogQueryValues *values) const;
   // The same for rows offset .. offset+limit-1 of a JSON query, without
   // the record id bound; the row limit becomes the page's end.
   String buildPagedQuerySql(const LogFilter &filter, int64_t offset, int64_t limit, uint32_t userId, LogQueryValues *values);

   // JSON forms: the column descriptions; the records of a page of the
   // query (null on a database failure); one record, as RCC_SUCCESS,
   // RCC_NO_SUCH_LOG_RECORD (also for a record the object constraint hides)
   // or RCC_DB_FAILURE.
   json_t *getColumnInfoAsJson() const;
   json_t *queryAsJson(const LogFilter &filter, int64_t offset, int64_t limit, uint32_t userId);
   uint32_t getRecordAsJson(int64_t recordId, json_t **record, uint32_t userId) const;

 private:
   // Columns of query results: all but the detail columns, and zone
   // columns only while zoning is enabled.
   std::vector<const LogColumn *> listedColumns() const;
   std::vector<const LogColumn *> detailColumns() const;
   std::vector<const LogColumn *> jsonColumns() const;
   String columnList() const;
   db_result_t *selectBound(const String &sql, const LogQueryValues &values) const;
   bool isObjectConstrained(uint32_t userId) const;
   String objectAccessConstraint(uint32_t userId) const;
   void appendRecordConstraint(StringBuffer *sql, uint32_t userId) const;
   Table *createTable() const;
   bool runQuery(uint32_t userId);
   void deleteQueryResults();

   const OVCORE_LOG *m_definition;
   std::recursive_mutex m_lock;
   std::unique_ptr<LogFilter> m_filter;
   uint32_t m_rowLimit = 1000;
   int64_t m_maxRecordId = -1;
   db_result_t *m_resultSet = nullptr;
};

// The new handle of the log for the session, or -1 with rcc set:
// RCC_UNKNOWN_LOG_NAME, or RCC_ACCESS_DENIED when a user other than the
// system user lacks a right the log requires.
int32_t OpenLog(const wchar_t *name, int32_t sessionId, uint32_t userId, uint64_t systemRights, uint32_t *rcc);
// RCC_SUCCESS, or RCC_INVALID_LOG_HANDLE when the session has no such handle.
uint32_t CloseLog(int32_t sessionId, int32_t handle);
// The session's handle with its lock taken (the caller unlocks it, then
// drops the reference); empty when the session has no such handle.
std::shared_ptr<LogHandle> AcquireLogHandleObject(int32_t sessionId, int32_t handle);
