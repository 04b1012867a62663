// The checks most commands pass before they touch a database: the schema
// version this tool is built for, the lock of a running server, and a
// TimescaleDB extension the database can still use.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

// Decides whether a command may go on with the connected database, and tells the user why when it
// may not. ValidateDatabase compares the schema version first and reads the lock through
// ReadConfigValue only once the version matches. ValidateTimescaleExtension is a separate check
// that looks the extension up in the catalog and then calls one of its functions. Both give true
// to proceed and print their own message before giving false, so a caller need not add one.
static const wchar_t *const TIMESCALE_ADVICE =
    L"\033[31mMost likely TimescaleDB package was upgraded without updating extension within the database.\n"
    L"Run \"ALTER EXTENSION timescaledb UPDATE\" as the first statement of \"psql -X\" session in every\n"
    L"database that has this extension, then re-run ovdbmgr.\033[0m\n";

bool IsSchemaVersionNewer(int32_t major, int32_t minor)
{
   return (major > DB_TARGET_MAJOR) || ((major == DB_TARGET_MAJOR) && (minor > DB_TARGET_MINOR));
}

// Meant for versions that differ: an equal one would get the advice to upgrade the database, since
// it is not newer.
void PrintSchemaVersionMismatch(int32_t major, int32_t minor)
{
   WriteToTerminalEx(L"Your database has format version %d.%d, this tool is compiled for version %d.%d.\n%ls", major, minor,
                     DB_TARGET_MAJOR, DB_TARGET_MINOR,
                     IsSchemaVersionNewer(major, minor) ? L"You need to upgrade your server before using this database.\n"
                                                        : L"Use \"upgrade\" command to upgrade your database first.\n");
}

// The value of a configuration variable read straight from the table; false
// when the query fails or there is no row.
bool ReadConfigValue(const wchar_t *name, String *value)
{
   // The name is placed inside the SQL literal as it stands, so it must not contain a single
   // quote.
   db_result_t *result = DBSelect(g_dbHandle, String::format(L"SELECT var_value FROM config WHERE var_name='%ls'", name));
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   // Without a row the caller's string keeps its former content.
   if (found)
      *value = DBGetFieldAsString(result, 0, 0);
   DBFreeResult(result);
   return found;
}

bool ValidateDatabase(bool ignoreLock)
{
   int32_t major, minor;
   if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
   {
      WriteToTerminal(L"Unable to determine database schema version\n");
      return false;
   }
   if ((major != DB_TARGET_MAJOR) || (minor != DB_TARGET_MINOR))
   {
      PrintSchemaVersionMismatch(major, minor);
      return false;
   }
   if (ignoreLock)
      return true;

   String status;
   // A status that cannot be read counts as unlocked; only a value that is present and differs
   // from UNLOCKED refuses the database.
   if (!ReadConfigValue(L"DBLockStatus", &status) || !wcscmp(status, L"UNLOCKED"))
      return true;
   String info;
   // The result is not needed: without the lock details the message shows empty brackets.
   ReadConfigValue(L"DBLockInfo", &info);
   WriteToTerminalEx(L"Database is locked by server %ls [%ls]\n", status.cstr(), info.cstr());
   return false;
}

bool ValidateTimescaleExtension()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return true;

   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_result_t *result = DBSelectEx(g_dbHandle,
                                    L"SELECT e.extversion,n.nspname FROM pg_extension e INNER JOIN pg_namespace n ON n.oid=e.extnamespace "
                                    L"WHERE e.extname='timescaledb'",
                                    errorText);
   if (result == nullptr)
   {
      WriteToTerminalEx(L"\033[31mTimescaleDB extension registered in this database cannot be used (%ls)\033[0m\n%ls", errorText,
                        TIMESCALE_ADVICE);
      return false;
   }
   // Both start empty, so a missing row is recognised below by the empty version. PostgreSQL names
   // have at most 63 bytes by default, which fits with the terminating zero.
   char version[64] = "", schema[64] = "";
   if (DBGetNumRows(result) > 0)
   {
      DBGetFieldA(result, 0, 0, version, sizeof(version));
      DBGetFieldA(result, 0, 1, schema, sizeof(schema));
   }
   DBFreeResult(result);
   // The update advice is left out, as there is no installed extension to update.
   if (version[0] == 0)
   {
      WriteToTerminal(
          L"\033[31mDatabase schema is in TimescaleDB format, but TimescaleDB extension is not installed in this database\033[0m\n");
      return false;
   }

   // The schema name is quoted as an identifier; one holding a quote could not be a real schema name.
   String probe = String::format(L"SELECT \"%s\".time_bucket(interval '1 hour', now())", schema);
   // A catalog row does not prove that the extension's library can be loaded, so one of its
   // functions is really called.
   result = (strchr(schema, '"') == nullptr) ? DBSelectEx(g_dbHandle, probe, errorText) : nullptr;
   if (result == nullptr)
   {
      WriteToTerminalEx(L"\033[31mTimescaleDB extension registered in this database as version %s cannot be used (%ls)\033[0m\n%ls",
                        version, errorText, TIMESCALE_ADVICE);
      return false;
   }
   DBFreeResult(result);
   return true;
}
