// Wide texts of the SNMP library's tree as UTF-8, for comparing in tests.
#pragma once

#include <ovunicode.h>

#include <string>

inline std::string NarrowText(const wchar_t *text)
{
   if (text == nullptr)
      return "";
   char *utf8 = UTF8StringFromWideString(text);
   std::string result(utf8);
   MemFree(utf8);
   return result;
}
