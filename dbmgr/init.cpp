// The "init" command: the creation script of the database type run on an empty database, with
// stock images, built-in GUIDs, the admin's password and a random one of the "system" account's
// own, in one transaction where the engine can.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <strings.h>

#define GENERATED_PASSWORD_LENGTH 16
#define MAX_ADMIN_PASSWORD_LENGTH 63

namespace
{
const int s_builtInUsers[] = {0, 1, 2};
const int s_builtInGroups[] = {1073741824, 1073741825};

std::string StandardScriptPath(const char *type)
{
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, folder);
   char *utf8 = UTF8StringFromWideString(folder);
   std::string path = std::string(utf8) + "/sql/dbinit_" + type + ".sql";
   MemFree(utf8);
   return path;
}

std::string LowerCaseDriverName()
{
   std::string name = DBGetDriverName(g_dbDriver);
   for (char &ch : name)
      ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
   return name;
}

bool IsAlreadyInitialized()
{
   SelfReportedStatements silentCheck;
   db_result_t *result = DBSelect(g_dbHandle, L"SELECT var_value FROM metadata WHERE var_name='SchemaVersion'");
   if (result == nullptr)
      return false;
   DBFreeResult(result);
   return true;
}

bool AssignBuiltInGuids()
{
   for (int id : s_builtInUsers)
   {
      if (!SQLQueryFormatted(L"UPDATE users SET guid='%ls' WHERE id=%d", GuidToString(uuid::generate()).cstr(), id))
         return false;
   }
   for (int id : s_builtInGroups)
   {
      if (!SQLQueryFormatted(L"UPDATE user_groups SET guid='%ls' WHERE id=%d", GuidToString(uuid::generate()).cstr(), id))
         return false;
   }
   return true;
}

bool StorePasswordHash(int id, const wchar_t *hash)
{
   return SQLQueryFormatted(L"UPDATE users SET password='%ls' WHERE id=%d", hash, id);
}

// The "system" account has every right and no lock-out, so it never shares
// the admin's password, and its own is shown to nobody:
// "reset-system-account" makes one an operator can read.
bool SetBuiltInPasswords(const wchar_t *adminPassword)
{
   std::wstring adminHash, systemHash;
   wchar_t systemPassword[SYSTEM_PASSWORD_LENGTH + 1];
   bool hashed = HashPassword(adminPassword, &adminHash) && GenerateSystemPassword(systemPassword, &systemHash);
   explicit_bzero(systemPassword, sizeof(systemPassword));
   return hashed && StorePasswordHash(1, adminHash.c_str()) && StorePasswordHash(0, systemHash.c_str());
}

bool FillDatabase(const char *scriptPath, const wchar_t *password)
{
   return ExecSQLBatch(scriptPath, false) && InsertStockImages() && AssignBuiltInGuids() && SetBuiltInPasswords(password);
}

// Both engines roll schema changes back with the data, so a failed init
// leaves the database as empty as it found it.
bool HasTransactionalSchema()
{
   std::string driver = LowerCaseDriverName();
   return driver == "sqlite" || driver == "pgsql";
}

bool FillDatabaseAtomically(const char *scriptPath, const wchar_t *password)
{
   if (!HasTransactionalSchema())
      return FillDatabase(scriptPath, password);
   if (!DBBegin(g_dbHandle))
      return false;
   if (FillDatabase(scriptPath, password) && DBCommit(g_dbHandle))
      return true;
   DBRollback(g_dbHandle);
   return false;
}

void ShowGeneratedPassword(const wchar_t *password)
{
   WriteToTerminal(L"\n\033[1mIMPORTANT: Generated admin password\033[0m\n");
   WriteToTerminal(L"   Login:    admin\n");
   WriteToTerminalEx(L"   Password: %ls\n\n", password);
   WriteToTerminal(L"\033[33;1mPlease save this password - it will not be shown again.\n");
   WriteToTerminal(L"You will be required to change it on first login.\033[0m\n\n");
}

void ShowSystemAccountNote()
{
   WriteToTerminal(L"The \"system\" account has a random password of its own; \"ovdbmgr reset-system-account\" sets and shows a new one.\n");
}

bool IsScriptPath(const char *argument)
{
   return strchr(argument, '/') != nullptr || strchr(argument, '\\') != nullptr;
}

bool ConfirmScriptPath()
{
   if (!IsStandardInputTerminal())
      return true;
   WriteToTerminal(
       L"\033[1mWARNING:\033[0m Under normal circumstances you should not specify full path to database initialization script.\n");
   return GetYesNo(L"Do you really want to continue");
}

// Type taken from the driver; null when the operator must be asked and cannot
// be. The PostgreSQL driver also serves TimescaleDB, which only an operator at
// a terminal (or -F) can choose; without one it is plain PostgreSQL.
const char *DatabaseTypeFromDriver(std::string *type, int *exitCode)
{
   *type = LowerCaseDriverName();
   if (*type == "mariadb")
      *type = "mysql";
   if (*type != "odbc" && *type != "pgsql")
      return type->c_str();
   if (g_options.fallbackSyntax[0] != 0)
   {
      char *ascii = UTF8StringFromWideString(g_options.fallbackSyntax);
      type->assign(ascii, strnlen(ascii, 63));
      MemFree(ascii);
      return type->c_str();
   }
   if (!IsStandardInputTerminal())
   {
      if (*type == "pgsql")
         return type->c_str();
      WriteToTerminal(L"Cannot determine database type from driver name\n");
      *exitCode = EXIT_DB_TYPE_UNKNOWN;
      return nullptr;
   }
   const char *chosen = SelectDatabaseType(type->c_str());
   if (chosen == nullptr)
   {
      WriteToTerminal(L"Database initialization aborted\n");
      *exitCode = EXIT_INIT_ABORTED;
   }
   return chosen;
}
} // namespace

int InitDatabase(const char *scriptPath, const wchar_t *adminPassword)
{
   if (IsAlreadyInitialized())
   {
      WriteToTerminal(L"ERROR: Database is already initialized\n");
      return EXIT_USAGE;
   }

   wchar_t password[MAX_ADMIN_PASSWORD_LENGTH + 1];
   if (adminPassword != nullptr)
   {
      wcsncpy(password, adminPassword, MAX_ADMIN_PASSWORD_LENGTH);
      password[MAX_ADMIN_PASSWORD_LENGTH] = 0;
   }
   else
   {
      GenerateRandomPassword(password, GENERATED_PASSWORD_LENGTH);
   }

   WriteToTerminal(L"Initializing database...\n");
   bool success = FillDatabaseAtomically(scriptPath, password);
   if (success && adminPassword == nullptr)
      ShowGeneratedPassword(password);
   if (success)
      ShowSystemAccountNote();
   explicit_bzero(password, sizeof(password));
   if (!success)
   {
      WriteToTerminal(L"Database initialization failed\n");
      return EXIT_INIT_FAILED;
   }
   WriteToTerminal(L"Database initialized successfully\n");
   return EXIT_DONE;
}

// Returns the exit code; the menu's own exits (7, 8) are marked so the
// caller skips the pause after them.
int InitCommand(const char *argument, bool *skipPause)
{
   std::string scriptPath;
   if (argument != nullptr && IsScriptPath(argument))
   {
      if (!ConfirmScriptPath())
      {
         WriteToTerminal(L"Database initialization aborted\n");
         return EXIT_INIT_ABORTED;
      }
      scriptPath = argument;
   }
   else if (argument != nullptr)
   {
      scriptPath = StandardScriptPath(argument);
   }
   else
   {
      std::string type;
      int exitCode = EXIT_DONE;
      const char *chosen = DatabaseTypeFromDriver(&type, &exitCode);
      if (chosen == nullptr)
      {
         *skipPause = true;
         return exitCode;
      }
      scriptPath = StandardScriptPath(chosen);
   }
   return InitDatabase(scriptPath.c_str(), g_options.adminPassword);
}
