// Settings whose values are secrets: the lines that trace reads and changes
// of variables show them masked.
#include "config-internal.h"

#include <cwchar>

static const wchar_t *const SECRET_VARIABLES[] = {
    L"RADIUS.Secret",
    L"RADIUS.SecondarySecret",
    L"SNMP.Agent.CommunityString",
    L"SNMP.Agent.V3.AuthenticationPassword",
    L"SNMP.Agent.V3.EncryptionPassword",
};

const wchar_t *LoggedConfigValue(const wchar_t *name, const wchar_t *value)
{
   for (const wchar_t *secret : SECRET_VARIABLES)
   {
      if (!wcscmp(name, secret))
         return L"********";
   }
   return value;
}
