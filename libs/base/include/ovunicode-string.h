// Wide text as a UTF-8 std::string, for the callers that hand text to
// libraries speaking UTF-8 (database drivers, log files, bound parameters).
// Apart from ovunicode.h so that its C-style users need not read <string>.
#pragma once

#include <string>

// Empty for a null text; code points that UTF-8 cannot carry are replaced
// as wchar_to_utf8 replaces them.
std::string WideToUTF8(const wchar_t *text);
