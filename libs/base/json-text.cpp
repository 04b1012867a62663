#include "ovjson.h"
#include "ovunicode.h"

#include <cstdio>

json_t *json_string_w(const wchar_t *text)
{
   if (text == nullptr)
      return json_null();
   char *utf8 = UTF8StringFromWideString(text);
   json_t *value = json_string(utf8);
   MemFree(utf8);
   return value;
}

// Jansson's short escapes; other control characters go as \u with upper-case digits.
static const char *ShortEscape(wchar_t ch)
{
   switch (ch)
   {
   case L'"':
      return "\\\"";
   case L'\\':
      return "\\\\";
   case L'\b':
      return "\\b";
   case L'\f':
      return "\\f";
   case L'\n':
      return "\\n";
   case L'\r':
      return "\\r";
   case L'\t':
      return "\\t";
   default:
      return nullptr;
   }
}

static void AppendAsciiCharacter(std::string &out, wchar_t ch)
{
   const char *escape = ShortEscape(ch);
   if (escape != nullptr)
   {
      out += escape;
   }
   else if (ch < 0x20)
   {
      char code[8];
      snprintf(code, sizeof(code), "\\u%04X", static_cast<unsigned int>(ch));
      out += code;
   }
   else
   {
      out += static_cast<char>(ch);
   }
}

void json_append_string_w(std::string &out, const wchar_t *text)
{
   if (text == nullptr)
   {
      out += "null";
      return;
   }
   out += '"';
   for (const wchar_t *c = text; *c != 0; c++)
   {
      if (static_cast<uint32_t>(*c) < 0x80)
      {
         AppendAsciiCharacter(out, *c);
         continue;
      }
      char utf8[8];
      out.append(utf8, wchar_to_utf8(c, 1, utf8, sizeof(utf8)));
   }
   out += '"';
}
