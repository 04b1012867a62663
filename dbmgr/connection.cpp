#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

db_driver_t *g_dbDriver = nullptr;

db_handle_t *ConnectToDatabase()
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *hdb = DBConnect(g_dbDriver, g_dbSettings.server, g_dbSettings.name, g_dbSettings.login, g_dbSettings.password,
                                (g_dbSettings.schema[0] != 0) ? g_dbSettings.schema : nullptr, errorText);
   if (hdb == nullptr)
      WriteToTerminalEx(L"Unable to connect to database %ls@%ls as %ls (%ls)\n", g_dbSettings.name, g_dbSettings.server, g_dbSettings.login,
                        errorText);
   return hdb;
}

void TraceUtilityQuery(const wchar_t *query, bool failed, const wchar_t *errorText)
{
   if (failed)
   {
      String shown = MaskPasswordLiterals(query);
      WriteToTerminalEx(L"SQL query failed (%ls):\n\033[33;1m%ls\033[0m\n", errorText, shown.cstr());
   }
   else if (IsQueryTraceEnabled())
   {
      ShowQuery(query);
   }
}
