// Secrets in the encrypted password form of the base library, sized for the
// longest UTF-8 text a wide secret can give.
#include "ovcore-kernel-stored-secrets.h"

#include <ovsecret.h>

#include <cwchar>
#include <vector>

bool EncryptStoredSecret(const wchar_t *login, const wchar_t *secret, String *stored)
{
   // Salt and tag (32 bytes) and the UTF-8 text (at most 4 bytes a
   // character) in Base64, after the prefix.
   size_t size = 16 + ((32 + 4 * wcslen(secret) + 2) / 3) * 4;
   std::vector<wchar_t> encrypted(size);
   if (!EncryptPasswordW(login, secret, encrypted.data(), size))
      return false;
   *stored = encrypted.data();
   return true;
}

String DecryptStoredSecret(const wchar_t *login, const wchar_t *stored)
{
   std::vector<wchar_t> decrypted(wcslen(stored) + 1);
   DecryptPasswordW(login, stored, decrypted.data(), decrypted.size());
   return String(decrypted.data());
}
