// The frame the log functions of the AI assistant share: how a call names
// its time range, row limit and object, the statement every log function
// builds and the pieces it is built from (time conditions per database,
// the restriction to objects the user may read, LIKE patterns), the status
// words, and the two catalogue functions that list the logs and describe
// one.
//
// The text of a statement holds only the server's own SQL: keywords, the
// column and table names of log definitions, numbers it counts itself;
// every value a call names is bound to a "?" of the statement.
#pragma once

#include <jansson.h>
#include <ovstring.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class NetObj;
struct OVCORE_LOG;
struct db_handle_t;
struct db_result_t;
struct db_unbuffered_result_t;

// A log statement: its text and the values bound to its "?" marks, in the
// order the marks stand. append takes the server's own SQL only; values go
// in through the bind methods, each as one "?".
class LogStatement
{
 public:
   LogStatement() = default;
   explicit LogStatement(const wchar_t *text) : m_text(text) {}
   explicit LogStatement(const String &text) : m_text(text) {}

   LogStatement &append(const wchar_t *text);
   LogStatement &append(const String &text) { return append(text.cstr()); }
   // The other statement's text and values after these.
   LogStatement &append(const LogStatement &other);
   LogStatement &bindText(const char *utf8);
   LogStatement &bindInteger(int64_t value);
   // Seconds as the time columns keep them: a timestamp on TimescaleDB.
   LogStatement &bindTime(int64_t seconds);
   // The text as a pattern for LIKE with ESCAPE '|' (see LikePattern).
   LogStatement &bindLikePattern(const char *text, bool prefixOnly);
   void limitRows(int limit);

   const wchar_t *text() const { return m_text.cstr(); }
   // The values in order, numbers in decimal.
   std::vector<std::wstring> values() const;

   // The buffered rows; null when the statement fails, the failure logged
   // under the handler's name.
   db_result_t *select(db_handle_t *hdb, const char *handler) const;
   // The rows one by one to read; false when the statement fails.
   bool readRows(db_handle_t *hdb, const char *handler, const std::function<void(db_unbuffered_result_t *)> &read) const;

 private:
   StringBuffer m_text;
   std::vector<std::variant<int64_t, String>> m_values;
};

// Object status and event severity 0-4 as "normal" .. "critical";
// "unknown" for any other value.
const wchar_t *StatusName(uint32_t value);

// " AND " and the condition that keeps the column to event sources the
// user may read; nothing when the user may read all of them (user 0).
void AddObjectAccessConstraint(StringBuffer &query, uint32_t userId, const wchar_t *column);
// The same over the event sources at or below the scope object, for every
// user: rows of other sources never reach a row limit.
void AddScopeAccessConstraint(StringBuffer &query, uint32_t userId, const wchar_t *column, const NetObj &scope);
// The text as a pattern for LIKE with ESCAPE '|': "%" around it (none in
// front with prefixOnly) and its own "%", "_", "|" (and "[" on Microsoft
// SQL Server) escaped.
String LikePattern(const char *text, bool prefixOnly);

// The time column from start to end, both included, the times bound:
// TimescaleDB keeps time columns as timestamps, every other database as
// integer seconds.
void AppendTimeRange(LogStatement &statement, const wchar_t *column, int64_t start, int64_t end);
// The time column from a start the server reckons itself, in the text.
String TimeFromCondition(const wchar_t *column, uint32_t start);
// The time column in a select list, read back as seconds under its own name.
String TimeColumnAsSeconds(const wchar_t *column);

// A time text of the model: ISO 8601, decimal seconds, or a span counted
// back from now ("-60m", "-1h", "-24h"); -1 for text that is none of them.
int64_t ParseLogTime(const char *text);

// "time_from" (defaultFrom when absent) to "time_to" (now when absent);
// a refusal for text that names no time, empty on success.
std::string ReadLogTimeRange(json_t *arguments, const char *defaultFrom, int64_t *start, int64_t *end);
// "limit" read leniently (100 when absent), within 1..1000.
int ReadLogRowLimit(json_t *arguments);
// The object "object" names, null when the member is absent; a refusal
// when it names no object or one the user may not read, empty on success.
std::string ReadLogObject(json_t *arguments, uint32_t userId, std::shared_ptr<NetObj> *object);
// The time range and then the object, refusing as those do.
std::string ReadLogRangeAndObject(json_t *arguments, uint32_t userId, const char *defaultFrom, int64_t *start, int64_t *end,
                                  std::shared_ptr<NetObj> *object);
// " AND " and the column equal to the object, or, without one, the
// access constraint.
void AddLogObjectCondition(LogStatement &statement, const wchar_t *column, const NetObj *object, uint32_t userId);

// The definition "log_name" names (log or table name, any case) in log,
// when the user holds a right it asks for; else the refusal.
std::string FindReadableLog(json_t *arguments, uint32_t userId, const OVCORE_LOG **log);

std::string F_ListLogs(json_t *arguments, uint32_t userId);
std::string F_GetLogSchema(json_t *arguments, uint32_t userId);

// The names of syslog severities (0-7) and facilities (0-23), of Windows
// event severities (one bit of 1..16) and of event origins (0-8); "unknown"
// ("UNKNOWN" for origins) for any other value.
const wchar_t *SyslogSeverityName(int32_t value);
const wchar_t *SyslogFacilityName(int32_t value);
const wchar_t *WindowsEventSeverityName(int32_t value);
const wchar_t *EventOriginName(int32_t value);
// The origin code of a name (any case, "SCRIPT" as "OVSL"); -1 for none.
int32_t EventOriginCode(const char *name);

// An integer filter: a JSON integer, or the integers of an array in order
// (other elements skipped); empty for anything else.
std::vector<int32_t> ReadIntegerList(json_t *arguments, const char *name);
// condition (which opens the list, " AND severity IN (") and the values;
// nothing for no values.
void AppendIntegerList(LogStatement &statement, const wchar_t *condition, const std::vector<int32_t> &values);

// What a call answers when one of its statements failed.
std::string LogQueryFailed();

// A built-in log as statistics, correlation and pattern analysis read it.
struct BuiltInLogType
{
   const char *name;
   const wchar_t *table;
   const wchar_t *timeColumn;
   const wchar_t *objectColumn;
   const wchar_t *textColumn;
   const wchar_t *severityColumn; // null for logs without one
   uint64_t right;
   const char *permissionRefusal;
   const wchar_t *(*severityName)(int32_t value);
};
// The type of that name (any case); null for none.
const BuiltInLogType *FindBuiltInLogType(const char *name);
// The type "log_type" names (any case) in type, when the user may read it;
// else the refusal for a missing or unknown type or a missing right.
std::string ReadBuiltInLogType(json_t *arguments, uint32_t userId, const BuiltInLogType **type);
// What a call on a built-in log names: the type, the range (from "-24h"
// on) and the object (null for every readable one).
struct BuiltInLogCall
{
   const BuiltInLogType *type = nullptr;
   int64_t start = 0;
   int64_t end = 0;
   std::shared_ptr<NetObj> object;
};
// The call's arguments, or the refusal of the first that names nothing.
std::string ReadBuiltInLogCall(json_t *arguments, uint32_t userId, BuiltInLogCall *call);
// The condition of every statement on the type: the time range and the
// object, or the objects the user may read.
LogStatement BuiltInLogCondition(const BuiltInLogType &type, int64_t start, int64_t end, const NetObj *object, uint32_t userId);

// The count of records per hour or day period, newest first, the
// periods' starts in whole seconds on every database.
LogStatement PeriodCountQuery(const BuiltInLogType &type, const LogStatement &condition, bool days);

std::string F_SearchLog(json_t *arguments, uint32_t userId);
std::string F_SearchSyslog(json_t *arguments, uint32_t userId);
std::string F_SearchWindowsEvents(json_t *arguments, uint32_t userId);
std::string F_SearchSNMPTraps(json_t *arguments, uint32_t userId);
std::string F_SearchEvents(json_t *arguments, uint32_t userId);
std::string F_GetLogStatistics(json_t *arguments, uint32_t userId);
std::string F_CorrelateLogs(json_t *arguments, uint32_t userId);
std::string F_AnalyzeLogPatterns(json_t *arguments, uint32_t userId);

// A message with the parts that differ between repeats of one message
// (long numbers, addresses, hexadecimal values) put as placeholders.
std::string NormalizeLogMessage(const char *text);
