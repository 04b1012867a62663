// Wide text as a UTF-8 std::string and back, for the callers that hand text
// to libraries speaking UTF-8 (database drivers, log files, bound
// parameters, JSON) or take it from them.
// Apart from ovunicode.h so that its C-style users need not read <string>.
#pragma once

#include <string>

// Empty for a null text; code points that UTF-8 cannot carry are replaced
// as wchar_to_utf8 replaces them.
std::string WideToUTF8(const wchar_t *text);
// The same cut to at most maxBytes bytes, never inside a character.
std::string WideToUTF8Prefix(const wchar_t *text, size_t maxBytes);

// Empty for a null text; invalid sequences become U+FFFD as utf8_to_wchar
// makes them.
std::wstring UTF8ToWide(const char *text);
