// Zone secrets are encrypted under the zone's UIN rather than the zone
// object's GUID: the global list (zone -1) has no object, and the probes
// that read the lists know only the UIN.
#include "ovcore-nodes-credentials.h"

#include <ovsecret.h>

#include <cwchar>
#include <string>
#include <vector>

static std::wstring ZoneSecretLogin(int32_t zoneUIN)
{
   return std::to_wstring(zoneUIN);
}

bool EncryptZoneSecret(int32_t zoneUIN, const wchar_t *secret, String *stored)
{
   // Salt and tag (32 bytes) and the UTF-8 text (at most 4 bytes a
   // character) in Base64, after the prefix.
   size_t size = 16 + ((32 + 4 * wcslen(secret) + 2) / 3) * 4;
   std::vector<wchar_t> encrypted(size);
   if (!EncryptPasswordW(ZoneSecretLogin(zoneUIN).c_str(), secret, encrypted.data(), size))
      return false;
   *stored = encrypted.data();
   return true;
}

String DecryptZoneSecret(int32_t zoneUIN, const wchar_t *stored)
{
   std::vector<wchar_t> decrypted(wcslen(stored) + 1);
   DecryptPasswordW(ZoneSecretLogin(zoneUIN).c_str(), stored, decrypted.data(), decrypted.size());
   return String(decrypted.data());
}
