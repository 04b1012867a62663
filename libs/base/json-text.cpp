// JSON strings: jansson values from wide text, and escaped text (wide or UTF-8) for documents written as text.
#include "ovjson.h"
#include "ovunicode.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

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

// No character takes more than the six bytes of "\u001F".
static const size_t LONGEST_ESCAPE = 6;

static char *PutEscaped(char *out, wchar_t ch)
{
   const char *escape = ShortEscape(ch);
   if (escape != nullptr)
   {
      out[0] = escape[0];
      out[1] = escape[1];
      return out + 2;
   }
   snprintf(out, LONGEST_ESCAPE + 1, "\\u%04X", static_cast<unsigned int>(ch));
   return out + LONGEST_ESCAPE;
}

// The bytes appended escaped, the runs between escapes as they stand, so
// that no room is made ahead; whether every byte was ASCII, and the length.
static bool AppendEscapedBytes(std::string &out, const char *text, size_t *length)
{
   unsigned char seen = 0;
   const char *run = text;
   const char *c = text;
   for (; *c != 0; c++)
   {
      auto byte = static_cast<unsigned char>(*c);
      seen |= byte;
      if (byte < 0x20 || byte == '"' || byte == '\\')
      {
         out.append(run, static_cast<size_t>(c - run));
         char escape[LONGEST_ESCAPE + 1];
         out.append(escape, static_cast<size_t>(PutEscaped(escape, static_cast<wchar_t>(byte)) - escape));
         run = c + 1;
      }
   }
   out.append(run, static_cast<size_t>(c - run));
   *length = static_cast<size_t>(c - text);
   return seen < 0x80;
}

// The text is written into room made for its longest form, then the string
// is cut to what was written: a character at a time through the string's
// own appending cost more than the rest of an event's JSON text.
void json_append_string_w(std::string &out, const wchar_t *text)
{
   if (text == nullptr)
   {
      out += "null";
      return;
   }
   size_t start = out.size();
   out.resize(start + wcslen(text) * LONGEST_ESCAPE + 2);
   char *next = &out[start];
   *next++ = '"';
   for (const wchar_t *c = text; *c != 0; c++)
   {
      if (static_cast<uint32_t>(*c) >= 0x80)
         next += wchar_to_utf8(c, 1, next, LONGEST_ESCAPE);
      else if (*c < 0x20 || *c == L'"' || *c == L'\\')
         next = PutEscaped(next, *c);
      else
         *next++ = static_cast<char>(*c);
   }
   *next++ = '"';
   out.resize(static_cast<size_t>(next - out.data()));
}

// Valid UTF-8 is what its wide form gives back, so only its escapes are
// written; text with a bad sequence takes the way through wide text, which
// replaces each such sequence as the rest of the server does.
void json_append_string_utf8(std::string &out, const char *text)
{
   if (text == nullptr)
   {
      out += "null";
      return;
   }
   size_t start = out.size();
   size_t length;
   out += '"';
   bool ascii = AppendEscapedBytes(out, text, &length);
   out += '"';
   if (!ascii && !IsValidUTF8(text, length))
   {
      out.resize(start);
      json_append_string_w(out, String(text).cstr());
   }
}

char *EscapeStringForJSONUtf8(const char *text)
{
   std::string out;
   size_t length;
   AppendEscapedBytes(out, (text != nullptr) ? text : "", &length);
   return MemCopyStringA(out.c_str());
}
