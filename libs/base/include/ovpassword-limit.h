// The longest password the system takes, in bytes of UTF-8: one rule for
// every port and tool, so that a password set one way logs in every way. A
// longer one is refused, never cut to fit.
#pragma once

#include <ovunicode.h>

#include <cstddef>
#include <cstring>

constexpr size_t MAX_PASSWORD_BYTES = 255;

inline bool IsPasswordTooLong(const char *password)
{
   return (password != nullptr) && (strlen(password) > MAX_PASSWORD_BYTES);
}

inline bool IsPasswordTooLong(const wchar_t *password)
{
   return (password != nullptr) && (wchar_utf8_len(password, -1) > MAX_PASSWORD_BYTES);
}
