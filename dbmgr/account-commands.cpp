// Repairs of user accounts on a stopped server's database: the built-in
// "system" account unlocked with a new random password, a user's password
// set from the terminal, and a locked-out user unlocked. A repaired account
// gets the grace logins the server gives a password an administrator set, so
// that a must-change flag does not refuse it.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovpassword-limit.h>
#include <ovterminal.h>
#include <ctime>
#include <cwchar>
#include <string>
#include <string.h>

#define USER_DISABLED 0x04
#define USER_LOCKED_OUT 0x20
#define DEFAULT_GRACE_LOGINS 5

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

int32_t GraceLoginCount()
{
   return DBMgrConfigReadInt32(L"Server.Security.GraceLoginCount", DEFAULT_GRACE_LOGINS);
}
} // namespace

bool ResetSystemAccount()
{
   WriteToTerminal(L"\n\n\033[1mWARNING!!!\033[0m\n");
   if (!GetYesNo(L"This operation will unlock \"system\" user and set a new random password.\nAre you sure?") || !ValidateDatabase(false))
      return false;

   wchar_t password[SYSTEM_PASSWORD_LENGTH + 1];
   std::wstring hash;
   bool changed = GenerateSystemPassword(password, &hash) &&
                  SQLQueryFormatted(L"UPDATE users SET password='%ls', flags=8, grace_logins=5, auth_method=0, auth_failures=0, "
                                    L"disabled_until=0, last_login=%u WHERE id=0",
                                    hash.c_str(), static_cast<uint32_t>(time(nullptr)));
   if (changed)
      WriteToTerminalEx(L"\nNew \"system\" account password: \033[1m%ls\033[0m\n\n", password);
   explicit_bzero(password, sizeof(password));
   return changed;
}

bool SetUserPassword(const wchar_t *login)
{
   uint32_t id, flags;
   if (!ValidateDatabase(false) || !FindUser(login, &id, &flags))
      return false;

   // Room for more than the limit, so that a longer password is seen and
   // refused rather than cut to fit.
   wchar_t password[1024], confirmation[1024];
   if (!ReadPassword(L"New password: ", password, 1024) || !ReadPassword(L"Confirm password: ", confirmation, 1024))
   {
      WriteToTerminal(L"Cannot read password\n");
      return false;
   }
   bool match = !wcscmp(password, confirmation);
   explicit_bzero(confirmation, sizeof(confirmation));
   if (!match || IsPasswordTooLong(password))
   {
      explicit_bzero(password, sizeof(password));
      if (match)
         WriteToTerminalEx(L"ERROR: Password is longer than %u bytes\n", static_cast<unsigned>(MAX_PASSWORD_BYTES));
      else
         WriteToTerminal(L"ERROR: Passwords do not match\n");
      return false;
   }
   std::wstring hash;
   bool hashed = HashPassword(password, &hash);
   explicit_bzero(password, sizeof(password));
   if (!hashed || !SQLQueryFormatted(L"UPDATE users SET password='%ls',grace_logins=%d WHERE id=%u", hash.c_str(), GraceLoginCount(), id))
      return false;
   WriteToTerminalEx(L"Password for user \"%ls\" changed successfully\n", login);
   return true;
}

bool UnlockUser(const wchar_t *login)
{
   uint32_t id, flags;
   if (!ValidateDatabase(false) || !FindUser(login, &id, &flags))
      return false;
   // A lock-out disables the account until its time runs out; one that an
   // administrator disabled is no lock-out and stays disabled.
   if ((flags & USER_DISABLED) && !(flags & USER_LOCKED_OUT))
   {
      WriteToTerminalEx(L"User \"%ls\" is disabled, not locked out\n", login);
      return false;
   }
   if (!SQLQueryFormatted(L"UPDATE users SET flags=%u,auth_failures=0,disabled_until=0,grace_logins=%d WHERE id=%u",
                          flags & ~(USER_LOCKED_OUT | USER_DISABLED), GraceLoginCount(), id))
      return false;
   WriteToTerminalEx(L"User \"%ls\" unlocked successfully\n", login);
   return true;
}
