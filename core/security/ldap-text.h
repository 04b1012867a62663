// Text at the directory's edge: its values are UTF-8, the server's texts wide.
#pragma once

#include <ovtypes.h>
#include <ovunicode.h>

#include <optional>
#include <string>

// Decoded straight into the result: a sync converts every value it keeps.
inline std::wstring WideFromLDAP(const char *text, size_t length)
{
   std::wstring result(utf8_wchar_len(text, static_cast<ssize_t>(length)), L'\0');
   // The unit after the last holds the terminator that the decoder writes.
   size_t count = utf8_to_wchar(text, static_cast<ssize_t>(length), result.data(), result.size() + 1);
   result.resize(count);
   return result;
}

inline std::wstring WideFromLDAP(const char *text)
{
   return WideFromLDAP(text, std::char_traits<char>::length(text));
}

inline std::string UTF8ForLDAP(const std::wstring &text)
{
   char *utf8 = UTF8StringFromWideString(text.c_str());
   std::string result = utf8;
   MemFree(utf8);
   return result;
}

// "(null)" for a missing text, as the debug lines write it.
inline const wchar_t *TextOrNull(const std::optional<std::wstring> &text)
{
   return text.has_value() ? text->c_str() : L"(null)";
}
