#include "ovjson.h"
#include "ovunicode.h"

json_t *json_string_w(const wchar_t *text)
{
   if (text == nullptr)
      return json_null();
   char *utf8 = UTF8StringFromWideString(text);
   json_t *value = json_string(utf8);
   MemFree(utf8);
   return value;
}
