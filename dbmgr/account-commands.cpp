// Repairs of user accounts on a stopped server's database: the built-in
// "system" account unlocked with a new random password, a user's password
// set from the terminal, and a locked-out user unlocked.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ctime>
#include <cwchar>
#include <string.h>

#define USER_LOCKED_OUT 0x20
#define SYSTEM_PASSWORD_LENGTH 16

namespace
{
// The user's id (and flags) found by login; false after saying why.
bool FindUser(const wchar_t *login, uint32_t *id, uint32_t *flags)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT id,flags FROM users WHERE name=%ls", DBPrepareString(g_dbHandle, login).cstr()));
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   if (found)
   {
      *id = DBGetFieldUInt32(result, 0, 0);
      *flags = DBGetFieldUInt32(result, 0, 1);
   }
   else
   {
      WriteToTerminalEx(L"User \"%ls\" not found\n", login);
   }
   DBFreeResult(result);
   return found;
}
} // namespace

void ResetSystemAccount()
{
   WriteToTerminal(L"\n\n\033[1mWARNING!!!\033[0m\n");
   if (!GetYesNo(L"This operation will unlock \"system\" user and set a new random password.\nAre you sure?"))
      return;
   if (!ValidateDatabase(false))
      return;

   wchar_t password[SYSTEM_PASSWORD_LENGTH + 1], hash[PASSWORD_HASH_LENGTH + 1];
   GenerateRandomPassword(password, SYSTEM_PASSWORD_LENGTH);
   HashPassword(password, hash);
   if (SQLQueryFormatted(L"UPDATE users SET password='%ls', flags=8, grace_logins=5, auth_method=0, auth_failures=0, disabled_until=0, "
                         L"last_login=%u WHERE id=0",
                         hash, static_cast<uint32_t>(time(nullptr))))
      WriteToTerminalEx(L"\nNew \"system\" account password: \033[1m%ls\033[0m\n\n", password);
   explicit_bzero(password, sizeof(password));
}

void SetUserPassword(const wchar_t *login)
{
   uint32_t id, flags;
   if (!ValidateDatabase(false) || !FindUser(login, &id, &flags))
      return;

   wchar_t password[256], confirmation[256];
   if (!ReadPassword(L"New password: ", password, 256) || !ReadPassword(L"Confirm password: ", confirmation, 256))
   {
      WriteToTerminal(L"Cannot read password\n");
      return;
   }
   bool match = !wcscmp(password, confirmation);
   explicit_bzero(confirmation, sizeof(confirmation));
   if (!match)
   {
      explicit_bzero(password, sizeof(password));
      WriteToTerminal(L"ERROR: Passwords do not match\n");
      return;
   }
   wchar_t hash[PASSWORD_HASH_LENGTH + 1];
   HashPassword(password, hash);
   explicit_bzero(password, sizeof(password));
   if (SQLQueryFormatted(L"UPDATE users SET password='%ls' WHERE id=%u", hash, id))
      WriteToTerminalEx(L"Password for user \"%ls\" changed successfully\n", login);
}

void UnlockUser(const wchar_t *login)
{
   uint32_t id, flags;
   if (!ValidateDatabase(false) || !FindUser(login, &id, &flags))
      return;
   if (SQLQueryFormatted(L"UPDATE users SET flags=%u,auth_failures=0,disabled_until=0 WHERE id=%u", flags & ~USER_LOCKED_OUT, id))
      WriteToTerminalEx(L"User \"%ls\" unlocked successfully\n", login);
}
