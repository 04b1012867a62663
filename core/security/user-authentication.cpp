// User logins by password or certificate, refused one and all until user accounts exist.
#include "ovcore-security-auth.h"

#include <ovrcc.h>

// User accounts are not part of the server yet, so no login can succeed:
// refusing every one keeps restricted consoles closed rather than open.
uint32_t AuthenticateUser(const wchar_t *, const char *, UserAuthentication *result)
{
   *result = UserAuthentication();
   return RCC_ACCESS_DENIED;
}

uint32_t AuthenticateUser(const wchar_t *, const uint8_t *, size_t, X509 *, const uint8_t *, UserAuthentication *result)
{
   *result = UserAuthentication();
   return RCC_ACCESS_DENIED;
}

uint32_t SpendGraceLogin(uint32_t)
{
   return RCC_ACCESS_DENIED;
}
