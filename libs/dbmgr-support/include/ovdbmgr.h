// Helpers of the database manager tool and its schema upgrade steps: SQL
// execution with tracing and error output, portable column types, schema and
// data helpers, stages and confirmations. Everything runs on the tool's main
// thread over one connection (g_dbHandle, set by the tool); nothing here is
// thread-safe.
//
// Output goes to the terminal with ANSI colour sequences (removed when
// standard output is not a terminal). Statements shown in traces and failure
// messages have their password literals masked.
#pragma once

#include <ovdb.h>
#include <string>
#include <string_view>
#include <vector>

class StringMap;

// Connection every helper uses unless it takes a handle; not owned here.
extern db_handle_t *g_dbHandle;
// Batches and data conversions go on after a failed statement.
extern bool g_ignoreErrors;
// Problems found and repaired so far by the consistency check; the tool counts them.
extern int32_t g_dbCheckErrors;
extern int32_t g_dbCheckFixes;

// Portable column types, written in scripts as "$SQL:TEXT", "$SQL:TXT4K",
// "$SQL:INT64", "$SQL:BLOB" and "$SQL:DOUBLE".
enum SQLTypeIndex
{
   SQL_TYPE_TEXT = 0,
   SQL_TYPE_TEXT4K = 1,
   SQL_TYPE_INT64 = 2,
   SQL_TYPE_BLOB = 3,
   SQL_TYPE_DOUBLE = 4
};

// The column type for the current syntax (g_dbSyntax); "ERROR" when the
// type or the syntax is out of range.
const wchar_t *GetSQLTypeName(int type);
// The same for a given syntax, for tools that write scripts of another dialect.
const wchar_t *GetSQLTypeNameForSyntax(int type, int syntax);

// Query trace: every helper echoes its statement first while it is on.
void SetQueryTraceMode(bool enabled);
bool IsQueryTraceEnabled();
// Appended to CREATE TABLE on MySQL. The pointer is kept, not copied: the
// text must outlive its use.
void SetTableSuffix(const wchar_t *suffix);

// Prints the statement (masked) as a trace line.
void ShowQuery(const wchar_t *query);

// The tool's query tracer, installed into the database library: shows every
// statement when tracing is on and reports failures — except statements run
// inside a SelfReportedStatements scope, which the helpers trace and report
// themselves (or run as silent checks), so nothing is shown twice.
void TraceUtilityQuery(const wchar_t *query, bool failed, const wchar_t *errorText);

class SelfReportedStatements
{
 public:
   SelfReportedStatements();
   ~SelfReportedStatements();
   SelfReportedStatements(const SelfReportedStatements &) = delete;
   SelfReportedStatements &operator=(const SelfReportedStatements &) = delete;
   static bool active();
};

// Selects on g_dbHandle (or the given handle); on failure the error is
// printed and null returned. The caller frees the result.
db_result_t *SQLSelect(const wchar_t *query);
db_result_t *SQLSelectEx(db_handle_t *handle, const wchar_t *query);
db_unbuffered_result_t *SQLSelectUnbuffered(const wchar_t *query);
// Runs a prepared statement; trace and failure show its source text.
bool SQLExecute(db_statement_t *statement);
// Runs one statement after replacing the type macros; a SELECT prints its
// result as a table when showOutput is set. g_ignoreErrors does not apply.
bool SQLQuery(const wchar_t *query, bool showOutput = false);
// Formats into at most 4096 characters, then SQLQuery without output.
bool SQLQueryFormatted(const wchar_t *format, ...);
// The same on the given handle: a migration's workers each on a connection of their own.
bool SQLQueryFormattedEx(db_handle_t *handle, const wchar_t *format, ...);
// Runs a batch: statements one per line, ended by a line "<END>" or the end
// of the text. "ALTER TABLE t DROP COLUMN c" lines go through DBDropColumn.
// Stops at the first failure unless g_ignoreErrors is set.
bool SQLBatch(const wchar_t *batch);

// Creates a table, first dropping an existing table of that name when it is
// empty; a table holding rows is kept and the create fails.
bool CreateTable(const wchar_t *statement);
// Replaces the type macros by the types of the current syntax; nothing when
// the syntax is unknown. Batches keep "$SQL:DOUBLE" as it stands.
void ReplaceTypeMacros(StringBuffer &query, bool includeDouble);
// Nothing to do on Oracle and SQLite, where integer columns already hold 64 bits.
bool ConvertColumnToInt64(const wchar_t *table, const wchar_t *column, bool notNull);
bool IsIndexExists(const wchar_t *table, const wchar_t *index);

// Metadata and server configuration variables. The readers copy the default
// into the buffer first and give true only when the variable exists.
bool DBMgrMetaDataReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
bool DBMgrMetaDataReadStrEx(db_handle_t *handle, const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
// Numbers are decimal, or hexadecimal / octal by their prefix.
int32_t DBMgrMetaDataReadInt32(const wchar_t *name, int32_t defaultValue);
int32_t DBMgrMetaDataReadInt32Ex(db_handle_t *handle, const wchar_t *name, int32_t defaultValue);
bool DBMgrMetaDataWriteStr(const wchar_t *name, const wchar_t *value);
bool DBMgrMetaDataWriteInt32(const wchar_t *name, int32_t value);
bool DBMgrConfigReadStr(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);
int32_t DBMgrConfigReadInt32(const wchar_t *name, int32_t defaultValue);
uint32_t DBMgrConfigReadUInt32(const wchar_t *name, uint32_t defaultValue);
// Variables whose names match the LIKE pattern, in name order; the caller
// owns the map. Null when the query fails.
StringMap *DBMgrGetConfigurationVariables(const wchar_t *pattern);
// Adds a configuration variable with the columns the schema version has; an
// existing variable keeps its value unless forceUpdate.
bool CreateConfigParam(const wchar_t *name, const wchar_t *value, const wchar_t *description, const wchar_t *units, char dataType,
                       bool isVisible, bool needServerRestart, bool isPublic, bool forceUpdate);
bool CreateConfigParam(const wchar_t *name, const wchar_t *value, bool isVisible, bool needServerRestart, bool forceUpdate);

// Objects. The query takes the object id as its only parameter ("?").
bool DBMgrExecuteQueryOnObject(uint32_t objectId, const wchar_t *query);
// buffer holds 64 characters. Without a name: "[id]" when useIdIfMissing, else null.
wchar_t *DBMgrGetObjectName(uint32_t objectId, wchar_t *buffer, bool useIdIfMissing);

// Events, event processing policy and the script library.
bool CreateEventTemplate(int32_t code, const wchar_t *name, int32_t severity, int32_t flags, const wchar_t *guid, const wchar_t *message,
                         const wchar_t *description);
bool IsEventPairInUse(uint32_t code1, uint32_t code2);
uint32_t NextFreeEPPruleID();
// True without change when no rule has that GUID.
bool AddEventToEPPRule(const wchar_t *ruleGuid, uint32_t eventCode);
// True without change when a script with that id or name exists.
bool CreateLibraryScript(uint32_t id, const wchar_t *guid, const wchar_t *name, const wchar_t *code);

// Fixed GUIDs for some ids; an array ended by an entry whose guid is null.
struct GUID_MAPPING
{
   uint32_t id;
   const wchar_t *guid;
};

// Gives every row of the table a GUID: the mapped one, else a new one.
// Table and column names are identifiers from code, not outside input.
bool GenerateGUID(const wchar_t *table, const wchar_t *idColumn, const wchar_t *guidColumn, const GUID_MAPPING *mapping);
// Undoes the old "#xx" escaping of a text column. idColumn2 may be null.
bool ConvertStrings(const wchar_t *table, const wchar_t *idColumn, const wchar_t *idColumn2, const wchar_t *column, bool isStringId);
bool ConvertStrings(const wchar_t *table, const wchar_t *idColumn, const wchar_t *column);
// '#' and two hexadecimal digits become one character, in place. A '#' with
// fewer than two characters after it stays as it is.
void DecodeSQLString(wchar_t *text);
// Rewrites the XML held in dataColumn of every row as JSON, the row found by
// both id columns. A row whose text is not XML stays as it is; a failed
// update ends the conversion unless g_ignoreErrors.
bool ConvertXmlToJson(const wchar_t *table, const wchar_t *idColumn1, const wchar_t *idColumn2, const wchar_t *dataColumn);

// Stages of the consistency check: one terminal line each, with a
// percentage and a verdict from the error and fix counters.
void StartStage(const wchar_t *name, int32_t workTotal);
void SetStageWorkTotal(int32_t total);
void UpdateStageProgress(int32_t amount);
void EndStage();

void SetOperationInProgress(bool inProgress);
void SetDBMgrGUIMode(bool enabled);
void SetDBMgrForcedConfirmationMode(bool enabled);
void SetDBMgrFailOnFixMode(bool enabled);
bool IsDBMgrForcedConfirmationMode();
// Runs when fail-on-fix mode ends the process at a question, so that the
// command can leave the database as it found it (for example unlocked).
void SetDBMgrFailOnFixCleanup(void (*cleanup)());

// A standing answer to the rest of a series of questions.
struct BulkAnswer
{
   bool all = false;
   bool skip = false;

   void reset()
   {
      all = false;
      skip = false;
   }
};

// Yes/no questions (printf-style, wide). Forced confirmation answers yes,
// fail-on-fix mode ends the process with exit code 1, GUI mode asks Yes/No
// without bulk answers. Input is one keystroke without echo on a terminal,
// else one line; end of input answers no.
bool GetYesNo(const wchar_t *format, ...);
// Also offers All and Skip, kept for the rest of the stage.
bool GetYesNoEx(const wchar_t *format, ...);
// Also offers All and Skip, kept in the caller's answer.
bool GetYesNoEx(BulkAnswer &answer, const wchar_t *format, ...);
void ResetBulkYesNo();

// Statements of an SQL script file in running order, without terminators;
// blank ones dropped. Pure; safe from any thread.
std::vector<std::string> SplitSQLBatch(std::string_view script);
