// Text at the directory's edge: its values are UTF-8, the server's texts wide.
#pragma once

#include <ovtypes.h>
#include <ovunicode.h>

#include <optional>
#include <string>

inline std::wstring WideFromLDAP(const char *text, size_t length)
{
   std::string bytes(text, length);
   wchar_t *wide = WideStringFromUTF8String(bytes.c_str());
   std::wstring result = wide;
   MemFree(wide);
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
