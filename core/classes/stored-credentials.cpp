// Credentials of outside services stored encrypted under their object's
// GUID, and read back in clear.
#include "ovcore-classes-stored-credentials.h"

#include <ovsecret.h>
#include <ovunicode-string.h>

#include <vector>

String ProtectCredentials(const uuid &guid, const std::string &credentials)
{
   if (credentials.empty())
      return String();
   String plain(credentials.c_str());
   std::vector<wchar_t> encrypted(sizeof(ENCRYPTED_PASSWORD_PREFIX) + 4 * ((credentials.size() + 32) / 3 + 1) + 1);
   if (!EncryptPasswordW(guid.toString(), plain, encrypted.data(), encrypted.size()))
      return String();
   return String(encrypted.data());
}

std::string RevealCredentials(const uuid &guid, const String &stored)
{
   std::vector<wchar_t> plain(stored.length() + 1);
   DecryptPasswordW(guid.toString(), stored, plain.data(), plain.size());
   return WideToUTF8(plain.data());
}

bool IsPlainStoredCredentials(const String &stored)
{
   return !stored.isEmpty() && !stored.startsWith(L"" ENCRYPTED_PASSWORD_PREFIX);
}
