// Conversions between the wide text of the interface and the UTF-8 of the drivers.
#include "dbinternal.h"
#include <ovunicode.h>

std::string WideToUTF8(const wchar_t *text)
{
   std::string out;
   if (text == nullptr)
      return out;
   size_t length = wcslen(text);
   out.resize(wchar_utf8_len(text, static_cast<ssize_t>(length)));
   wchar_to_utf8(text, static_cast<ssize_t>(length), out.data(), out.size() + 1);
   return out;
}

void SetErrorText(wchar_t *buffer, const char *utf8)
{
   if (buffer != nullptr)
      utf8_to_wchar((utf8 != nullptr) ? utf8 : "", -1, buffer, DBDRV_MAX_ERROR_TEXT);
}
