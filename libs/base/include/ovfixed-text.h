// Text copied into the fixed arrays of records that cross a binary
// interface (descriptors, host entries, definitions): cut to fit, always
// terminated, and empty for no text. Thread-safe: only the arguments.
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>

template <size_t N> void CopyText(char (&target)[N], const char *text)
{
   strncpy(target, (text != nullptr) ? text : "", N - 1);
   target[N - 1] = 0;
}

template <size_t N> void CopyText(wchar_t (&target)[N], const wchar_t *text)
{
   wcsncpy(target, (text != nullptr) ? text : L"", N - 1);
   target[N - 1] = 0;
}
