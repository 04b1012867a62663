// Secrets kept in the database in the encrypted password form under a
// login that their readers know. Zone secrets use the zone's UIN rather than
// the zone object's GUID: the global list (zone -1) has no object, and the
// probes that read the lists know only the UIN.
#include "ovcore-nodes-credentials.h"

#include <ovsecret.h>

#include <cwchar>
#include <string>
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

bool EncryptZoneSecret(int32_t zoneUIN, const wchar_t *secret, String *stored)
{
   return EncryptStoredSecret(std::to_wstring(zoneUIN).c_str(), secret, stored);
}

String DecryptZoneSecret(int32_t zoneUIN, const wchar_t *stored)
{
   return DecryptStoredSecret(std::to_wstring(zoneUIN).c_str(), stored);
}
