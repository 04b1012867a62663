// The frame the log functions of the AI assistant share: how a call names
// its time range, row limit and object, the SQL pieces every log statement
// is built from (time conditions per database, the restriction to objects
// the user may read, LIKE patterns), the status words, and the two
// catalogue functions that list the logs and describe one.
//
// Statements take only numbers, quoted literals and the column names of
// log definitions or of the handlers' own texts; nothing the model writes
// reaches them otherwise.
#pragma once

#include <jansson.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NetObj;
struct OVCORE_LOG;
struct db_handle_t;
struct db_result_t;

// Object status and event severity 0-4 as "normal" .. "critical";
// "unknown" for any other value.
const wchar_t *StatusName(uint32_t value);

// " AND " and the condition that keeps the column to event sources the
// user may read; nothing when the user may read all of them (user 0).
void AddObjectAccessConstraint(StringBuffer &query, uint32_t userId, const wchar_t *column);
// The same over the event sources at or below the scope object, for every
// user: rows of other sources never reach a row limit.
void AddScopeAccessConstraint(StringBuffer &query, uint32_t userId, const wchar_t *column, const NetObj &scope);
// The text as a quoted literal for LIKE with ESCAPE '|': "%" around it
// (none in front with prefixOnly) and its own "%", "_", "|" (and "[" on
// Microsoft SQL Server) escaped.
String PrepareLikePattern(db_handle_t *hdb, const char *text, bool prefixOnly);

// The time column from start to end, both included, and from start on:
// TimescaleDB keeps time columns as timestamps, every other database as
// integer seconds.
String TimeRangeCondition(const wchar_t *column, uint32_t start, uint32_t end);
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
void AddLogObjectCondition(StringBuffer &query, const wchar_t *column, const NetObj *object, uint32_t userId);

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
// condition (which opens the list, " AND severity IN (") and the values.
void AppendIntegerList(StringBuffer &query, const wchar_t *condition, const std::vector<int32_t> &values);

// The buffered rows of a log statement; null when it fails, the cause
// logged under the handler's name.
db_result_t *SelectLogRows(db_handle_t *hdb, const wchar_t *query, const char *handler);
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
String BuiltInLogCondition(const BuiltInLogType &type, uint32_t start, uint32_t end, const NetObj *object, uint32_t userId);

// The count of records per hour or day period, newest first, the
// periods' starts in whole seconds on every database.
String PeriodCountQuery(const BuiltInLogType &type, const String &condition, bool days);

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
