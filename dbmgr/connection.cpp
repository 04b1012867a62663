// The manager's connection to the configured database, with the reason shown when it fails.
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
