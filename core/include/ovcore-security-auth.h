// Password authentication of a user login, as the local administration
// channel asks for it: login and password only, no certificate, no challenge,
// no single sign-on.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// Server console access: a login on the local administration channel needs it.
#define SYSTEM_ACCESS_SERVER_CONSOLE UINT64_C(0x200000)
// A mobile device session may log in as the user.
#define SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN UINT64_C(0x40000)

struct UserAuthentication
{
   uint32_t userId = 0;
   uint64_t systemRights = 0;
   bool passwordExpired = false;
   int graceLogins = 0;
};

// RCC_SUCCESS with *result filled, or the client result code of the refusal.
uint32_t AuthenticateUser(const wchar_t *login, const char *passwordUtf8, UserAuthentication *result);

// Uses one grace login of a user whose password expired: RCC_SUCCESS or the
// result code of the refusal.
uint32_t SpendGraceLogin(uint32_t userId);
