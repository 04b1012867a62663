// The LDAP bind that checks an LDAP user's password at login.
//
// Thread-safety: any thread; each call binds on a connection of its own.
#pragma once

#include <cstdint>

// 0 when the directory accepts the password for the entry; else
// RCC_ACCESS_DENIED, or RCC_NO_LDAP_CONNECTION when it cannot be reached.
uint32_t LDAPAuthenticate(const wchar_t *dn, const char *passwordUtf8);
