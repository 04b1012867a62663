// Password hashes in the form the server makes (Argon2id, at the costs the
// server's settings in the database ask for) and the random passwords that
// "init" generates for the admin and for the "system" account.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovrandom.h>
#include <ovsrv-argon2id.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <algorithm>
#include <cstring>

namespace
{
const char s_passwordCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The costs a server at this database hashes with, so that it neither asks
// to hash the password again at the next login nor holds a cheaper hash.
Argon2idCosts ConfiguredArgon2idCosts()
{
   return ReadArgon2idCosts([](const wchar_t *name, uint32_t defaultValue) { return DBMgrConfigReadUInt32(name, defaultValue); });
}
} // namespace

bool HashPassword(const wchar_t *password, std::wstring *hash)
{
   Argon2idCosts costs = ConfiguredArgon2idCosts();
   char *utf8 = UTF8StringFromWideString(password);
   const char *error = nullptr;
   std::string encoded = HashArgon2idEncoded(utf8, costs, &error);
   explicit_bzero(utf8, strlen(utf8));
   MemFree(utf8);
   if (encoded.empty())
   {
      WriteToTerminalEx(L"ERROR: Cannot hash password: %hs\n", error);
      return false;
   }
   hash->assign(encoded.begin(), encoded.end());
   return true;
}

void GenerateRandomPassword(wchar_t *buffer, size_t length)
{
   uint8_t random[256];
   length = std::min(length, sizeof(random));
   GenerateRandomBytes(random, length);
   for (size_t i = 0; i < length; i++)
      buffer[i] = s_passwordCharacters[random[i] % (sizeof(s_passwordCharacters) - 1)];
   buffer[length] = 0;
   explicit_bzero(random, sizeof(random));
}

bool GenerateSystemPassword(wchar_t (&password)[SYSTEM_PASSWORD_LENGTH + 1], std::wstring *hash)
{
   GenerateRandomPassword(password, SYSTEM_PASSWORD_LENGTH);
   return HashPassword(password, hash);
}
