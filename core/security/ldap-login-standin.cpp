// The server has no LDAP client yet, so no directory can be reached.
#include "ovcore-security-ldap-login.h"

#include <ovrcc.h>

uint32_t LDAPAuthenticate(const wchar_t *, const char *)
{
   return RCC_NO_LDAP_CONNECTION;
}
