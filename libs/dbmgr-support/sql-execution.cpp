// Running SQL for the tool: trace first, then the statement, then the
// driver's error text on failure.
#include "dbmgr-internal.h"
#include <ovterminal.h>

// Statements run here on a database handle, are printed first when tracing is on, and are printed
// again with the driver's error text when they fail. The plain and formatted query functions meet
// in RunQuery, which trims the text, expands the type macros and chooses between the select and
// the non-select call. The select and prepared-statement functions go straight to the database
// library and expand no macros. While one of these functions is calling the library, a per-thread
// depth counter keeps TraceUtilityQuery quiet, so a failure is not reported twice.
db_handle_t *g_dbHandle = nullptr;
bool g_ignoreErrors = false;

static bool s_queryTrace = false;

void SetQueryTraceMode(bool enabled)
{
   s_queryTrace = enabled;
}

bool IsQueryTraceEnabled()
{
   return s_queryTrace;
}

void ShowQuery(const wchar_t *query)
{
   WriteToTerminalEx(L"\033[1m>>> \033[32;1m%ls\033[0m\n", MaskPasswordLiterals(query).cstr());
}

// Some servers quote the failing statement in their error text, so it is masked too.
void ShowQueryFailure(const wchar_t *errorText, const wchar_t *query)
{
   WriteToTerminalEx(L"SQL query failed (%ls):\n\033[33;1m%ls\033[0m\n", MaskPasswordLiterals(errorText).cstr(), MaskPasswordLiterals(query).cstr());
}

// A counter and not a flag, because scopes nest: for a select, RunQuery's scope is still open when
// RunSelect opens its own, so the depth goes 1, 2, 1, 0. It is per thread so that a helper on one
// thread does not silence the tracer on another.
static thread_local int s_selfReportedDepth = 0;

SelfReportedStatements::SelfReportedStatements() { s_selfReportedDepth++; }
SelfReportedStatements::~SelfReportedStatements() { s_selfReportedDepth--; }
bool SelfReportedStatements::active() { return s_selfReportedDepth > 0; }

// Reports statements that did not come through the functions below. A failure is shown even with
// tracing off, and a failed statement is not traced as well.
void TraceUtilityQuery(const wchar_t *query, bool failed, const wchar_t *errorText)
{
   if (SelfReportedStatements::active())
      return;
   if (failed)
      ShowQueryFailure(errorText, query);
   else if (s_queryTrace)
      ShowQuery(query);
}

static void TraceQuery(const wchar_t *query)
{
   if (s_queryTrace)
      ShowQuery(query);
}

// Returns null once the failure is printed; a result that is not null must be freed by the caller
// with DBFreeResult.
db_result_t *SQLSelectEx(db_handle_t *handle, const wchar_t *query)
{
   SelfReportedStatements scope;
   TraceQuery(query);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_result_t *result = DBSelectEx(handle, query, errorText);
   if (result == nullptr)
      ShowQueryFailure(errorText, query);
   return result;
}

db_result_t *SQLSelect(const wchar_t *query)
{
   return SQLSelectEx(g_dbHandle, query);
}

db_unbuffered_result_t *SQLSelectUnbuffered(const wchar_t *query)
{
   SelfReportedStatements scope;
   TraceQuery(query);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_unbuffered_result_t *result = DBSelectUnbufferedEx(g_dbHandle, query, errorText);
   if (result == nullptr)
      ShowQueryFailure(errorText, query);
   return result;
}

// Preparing is not traced. SQLSelectPrepared and SQLExecute trace the source text instead, so a
// statement run three times shows up three times.
db_statement_t *SQLPrepare(const wchar_t *query, db_handle_t *handle)
{
   SelfReportedStatements scope;
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_statement_t *statement = DBPrepareEx(handle, query, false, errorText);
   if (statement == nullptr)
      ShowQueryFailure(errorText, query);
   return statement;
}

db_result_t *SQLSelectPrepared(db_statement_t *statement)
{
   SelfReportedStatements scope;
   TraceQuery(DBGetStatementSource(statement));
   db_result_t *result = DBSelectPrepared(statement);
   // The database library keeps no error text for prepared selects.
   if (result == nullptr)
      ShowQueryFailure(L"query execution failed", DBGetStatementSource(statement));
   return result;
}

bool SQLExecute(db_statement_t *statement)
{
   SelfReportedStatements scope;
   TraceQuery(DBGetStatementSource(statement));
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   if (DBExecuteEx(statement, errorText))
      return true;
   ShowQueryFailure(errorText, DBGetStatementSource(statement));
   return false;
}

// Expects text without leading blanks, which RunQuery has trimmed. The blank after the keyword is
// part of the seven characters compared, and case is ignored.
static bool IsSelect(const String &query)
{
   return wcsncasecmp(query.cstr(), L"SELECT ", 7) == 0;
}

// Frees the result itself and prints no error: the text goes into the caller's buffer, and
// RunQuery reports it.
static bool RunSelect(db_handle_t *handle, const wchar_t *query, bool showOutput, wchar_t *errorText)
{
   SelfReportedStatements scope;
   db_result_t *result = DBSelectEx(handle, query, errorText);
   if (result == nullptr)
      return false;
   if (showOutput)
      PrintResultTable(result);
   DBFreeResult(result);
   return true;
}

static bool RunQuery(db_handle_t *handle, const wchar_t *query, bool showOutput)
{
   // Null and blank statements count as success and never reach the driver.
   if (query == nullptr)
      return true;
   StringBuffer processed(query);
   processed.trim();
   if (processed.isEmpty())
      return true;
   // Expanded before tracing, so that the trace and any failure message show the text the database
   // receives.
   ReplaceTypeMacros(processed, true);
   TraceQuery(processed);

   SelfReportedStatements scope;
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   bool success = IsSelect(processed) ? RunSelect(handle, processed, showOutput, errorText) : DBQueryEx(handle, processed, errorText);
   if (!success)
      ShowQueryFailure(errorText, processed);
   return success;
}

bool SQLQuery(const wchar_t *query, bool showOutput)
{
   return RunQuery(g_dbHandle, query, showOutput);
}

static bool RunFormatted(db_handle_t *handle, const wchar_t *format, va_list args)
{
   wchar_t query[4096];
   // vswprintf returns a negative value, not the needed length, when the text and its terminator
   // do not fit, so this one test catches 4096 characters or more.
   int length = vswprintf(query, countof(query), format, args);
   // A cut statement may still parse and then touch the wrong rows.
   if (length < 0)
   {
      ShowQueryFailure(L"statement longer than 4095 characters", format);
      return false;
   }
   return RunQuery(handle, query, false);
}

bool SQLQueryFormatted(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   bool success = RunFormatted(g_dbHandle, format, args);
   va_end(args);
   return success;
}

bool SQLQueryFormattedEx(db_handle_t *handle, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   bool success = RunFormatted(handle, format, args);
   va_end(args);
   return success;
}
