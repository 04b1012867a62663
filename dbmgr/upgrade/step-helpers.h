// Building blocks that upgrade steps share: each runs its one operation under
// the statement guard (dbmgr.h), so a step reads as the list of its changes.
// Table and column names passed here come from the steps' own code.
#pragma once

#include "../dbmgr.h"
#include <ovdb.h>
#include <ovstring.h>
#include <functional>
#include <initializer_list>
#include <vector>

// A configuration variable a step creates: visible, never forcing an update,
// so that a variable already there keeps its value.
struct StepConfigVariable
{
   const wchar_t *name;
   const wchar_t *value;
   char dataType;
   const wchar_t *units; // null: none
   bool needsRestart;
   const wchar_t *description;
   bool isPublic = false;
};
bool CreateStepVariables(std::initializer_list<StepConfigVariable> variables);

// An event template description: the lead line(s), "Parameters:", and one
// line per parameter ("   1) name - text"), joined by CR LF; without
// parameters the line "   No event-specific parameters".
struct EventParameter
{
   const wchar_t *name;
   const wchar_t *text;
};
String EventDescription(const wchar_t *lead, std::initializer_list<EventParameter> parameters);
String EventDescription(const wchar_t *lead, const std::vector<EventParameter> &parameters);
// The threshold events 17 (reached) and 18 (rearmed): the lead of their
// descriptions (the first line, the line on the parameter syntax with or
// without its full stop, an empty line), and their parameters before the
// threshold's ID joined them.
String ThresholdEventLead(const wchar_t *firstLine, bool fullStop);
std::vector<EventParameter> ThresholdReachedParameters();
std::vector<EventParameter> ThresholdRearmedParameters();
// Flags 1 unless given, as most templates of the steps have.
bool CreateStepEventTemplate(int32_t code, const wchar_t *name, int32_t severity, const wchar_t *guid, const wchar_t *message,
                             const String &description, int32_t flags = 1);

// An alarm rule appended to the event processing policy under the next free
// rule number, for one event: it raises an alarm of severity 5 (or ends the
// alarms of the key with severity 6) with the event's message and the given
// key, and its timeout event is 43.
bool AddStepAlarmRule(const wchar_t *guid, const wchar_t *comments, const wchar_t *alarmKey, int32_t eventCode, int32_t severity = 5);
// The same under a rule number the step took itself, with the alarm severity
// given (6 ends the alarm of the key rather than raising one).
bool InsertStepAlarmRule(uint32_t ruleId, const wchar_t *guid, const wchar_t *comments, int32_t severity, const wchar_t *alarmKey,
                         int32_t eventCode);

// A read, a prepare or one execution of a prepared statement, each under a
// savepoint of its own, so that on PostgreSQL its failure does not abort the
// step's transaction for what follows. Null or false when it failed; the
// step decides what that means.
db_result_t *SelectForStep(const wchar_t *query);
db_statement_t *PrepareForStep(const wchar_t *query, bool reuse);
bool ExecuteForStep(db_statement_t *statement);
// A checked read: false when the step stops; the rows stay null when the
// read failed under -X.
bool ReadForStep(const wchar_t *query, db_result_t **rows);
// Runs the work for each row the checked read gives, until the work says
// the step stops; a read that failed under -X skips the work.
bool ForEachRow(const wchar_t *query, const std::function<bool(db_result_t *, int)> &work);
// Prepares the statement, binds it once and runs it as the given kind; a
// failed prepare stops the step unless -X is set.
bool RunBoundStatement(const wchar_t *query, const std::function<void(db_statement_t *)> &bind,
                       StatementKind kind = StatementKind::Guarded);
// Runs the prepared update once for every row the query gives, each
// execution of the given kind; bind fills its parameters from the row and
// says whether the row is written. A failed query or prepare stops the step
// unless -X is set, which skips the rows.
using RowBinder = std::function<bool(db_statement_t *, db_result_t *, int)>;
bool UpdateEachRow(const wchar_t *query, const wchar_t *update, StatementKind kind, const RowBinder &bind);
// The same over rows already read, which it frees.
bool UpdateEachRow(db_result_t *rows, const wchar_t *update, StatementKind kind, const RowBinder &bind);

bool RunStepQuery(const wchar_t *query);
bool RunStepBatch(const wchar_t *batch);
bool CreateStepTable(const wchar_t *definition);
bool SetStepNotNull(const wchar_t *table, const wchar_t *column);
bool RenameStepColumn(const wchar_t *table, const wchar_t *from, const wchar_t *to);
bool DropStepColumn(const wchar_t *table, const wchar_t *column);
// The column as long text with its values kept (it moves to the end of the table).
bool ConvertStepColumnToText(const wchar_t *table, const wchar_t *column);
// One batch that adds the column and gives every row the value (an SQL
// literal), then NOT NULL on it.
bool AddStepColumnWithValue(const wchar_t *table, const wchar_t *column, const wchar_t *type, const wchar_t *value);
bool RecordStepMinor(int32_t minor);
// The move to the next major, which records the level of the major left.
bool RecordStepMajor(int32_t major);

// Work that an earlier major received at its step to the given level: done
// only below that level, which is then recorded.
bool RunBackPortedWork(int32_t major, int32_t level, const std::function<bool()> &work);
// The same where the work covers the steps up to a higher level, which is the one recorded.
bool RunBackPortedWork(int32_t major, int32_t level, const std::function<bool()> &work, int32_t recordedLevel);
// A step whose whole work is an older major's change, back-ported below
// that major's level, and which then records its own minor version.
template <int32_t Major, int32_t Level, bool (*Work)(), int32_t Minor> bool BackPortedStep()
{
   return RunBackPortedWork(Major, Level, Work) && RecordStepMinor(Minor);
}
// Back-ported work that only creates variables.
bool CreateBackPortedVariables(int32_t major, int32_t level, std::initializer_list<StepConfigVariable> variables);

// "(column & value)", or "BITAND(column, value)" where the dialect has no
// bit operator; the caller compares it with 0.
String BitAndTest(const wchar_t *column, const wchar_t *value);
// "<column> & <value>" is 0, in the dialect's spelling; on Microsoft SQL
// Server both sides are cast to 64 bits.
String BitsClearTest(const wchar_t *column, const wchar_t *value);
// The first count characters of a text expression, in the dialect's
// spelling; a shorter text stays whole.
String LeadingCharacters(const String &expression, int count);
// Adds a system access bit to the rows the condition selects where it is still clear.
bool GrantSystemAccessBit(const wchar_t *table, const wchar_t *condition, const wchar_t *bitValue);

// Sets the description of an existing event template, the text bound.
bool ReplaceEventDescription(int32_t code, const String &description);
