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

class NetObj;
struct db_handle_t;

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
// " AND " and the column equal to the object, or, without one, the
// access constraint.
void AddLogObjectCondition(StringBuffer &query, const wchar_t *column, const NetObj *object, uint32_t userId);

std::string F_ListLogs(json_t *arguments, uint32_t userId);
std::string F_GetLogSchema(json_t *arguments, uint32_t userId);
