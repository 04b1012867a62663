// The zones' credential secrets in the stored form, under the zone's UIN
// rather than the zone object's GUID: the global list (zone -1) has no
// object, and the probes that read the lists know only the UIN.
#include "ovcore-kernel-stored-secrets.h"
#include "ovcore-kernel-zone-secrets.h"

#include <string>

bool EncryptZoneSecret(int32_t zoneUIN, const wchar_t *secret, String *stored)
{
   return EncryptStoredSecret(std::to_wstring(zoneUIN).c_str(), secret, stored);
}

String DecryptZoneSecret(int32_t zoneUIN, const wchar_t *stored)
{
   return DecryptStoredSecret(std::to_wstring(zoneUIN).c_str(), stored);
}
