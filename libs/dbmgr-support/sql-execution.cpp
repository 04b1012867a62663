// Running SQL for the tool: trace first, then the statement, then the
// driver's error text on failure.
#include "dbmgr-internal.h"
#include <ovterminal.h>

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

static void TraceQuery(const wchar_t *query)
{
   if (s_queryTrace)
      ShowQuery(query);
}

db_result_t *SQLSelectEx(db_handle_t *handle, const wchar_t *query)
{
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
   TraceQuery(query);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_unbuffered_result_t *result = DBSelectUnbufferedEx(g_dbHandle, query, errorText);
   if (result == nullptr)
      ShowQueryFailure(errorText, query);
   return result;
}

db_statement_t *SQLPrepare(const wchar_t *query, db_handle_t *handle)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_statement_t *statement = DBPrepareEx(handle, query, false, errorText);
   if (statement == nullptr)
      ShowQueryFailure(errorText, query);
   return statement;
}

db_result_t *SQLSelectPrepared(db_statement_t *statement)
{
   TraceQuery(DBGetStatementSource(statement));
   db_result_t *result = DBSelectPrepared(statement);
   // The database library keeps no error text for prepared selects.
   if (result == nullptr)
      ShowQueryFailure(L"query execution failed", DBGetStatementSource(statement));
   return result;
}

bool SQLExecute(db_statement_t *statement)
{
   TraceQuery(DBGetStatementSource(statement));
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   if (DBExecuteEx(statement, errorText))
      return true;
   ShowQueryFailure(errorText, DBGetStatementSource(statement));
   return false;
}

static bool IsSelect(const String &query)
{
   return wcsncasecmp(query.cstr(), L"SELECT ", 7) == 0;
}

static bool RunSelect(const wchar_t *query, bool showOutput, wchar_t *errorText)
{
   db_result_t *result = DBSelectEx(g_dbHandle, query, errorText);
   if (result == nullptr)
      return false;
   if (showOutput)
      PrintResultTable(result);
   DBFreeResult(result);
   return true;
}

bool SQLQuery(const wchar_t *query, bool showOutput)
{
   if (query == nullptr)
      return true;
   StringBuffer processed(query);
   processed.trim();
   if (processed.isEmpty())
      return true;
   ReplaceTypeMacros(processed, true);
   TraceQuery(processed);

   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   bool success = IsSelect(processed) ? RunSelect(processed, showOutput, errorText) : DBQueryEx(g_dbHandle, processed, errorText);
   if (!success)
      ShowQueryFailure(errorText, processed);
   return success;
}

bool SQLQueryFormatted(const wchar_t *format, ...)
{
   wchar_t query[4096];
   va_list args;
   va_start(args, format);
   int length = vswprintf(query, countof(query), format, args);
   va_end(args);
   // A cut statement may still parse and then touch the wrong rows.
   if (length < 0)
   {
      ShowQueryFailure(L"statement longer than 4095 characters", format);
      return false;
   }
   return SQLQuery(query, false);
}
