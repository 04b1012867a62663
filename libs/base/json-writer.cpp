// Writing an answer as JSON text in the form of jansson's dump without
// flags; the strings go through the server's escapers, which write what
// that dump writes, and the reals through the dump's own number form.
#include "ovjson-writer.h"

#include "ovjson.h"
#include "ovtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// jansson's real form: 17 significant digits, ".0" added where that would
// read back as an integer, and the exponent without "+" or leading zeros.
size_t PutReal(char *out, size_t size, double value)
{
   // Traced: 1 prints as "1" and becomes "1.0"; 1e20 prints as "1e+20" and becomes "1e20"; 1.5
   // stays as it is. The edits do not keep the terminator in place, so the caller must go by the
   // returned length.
   int written = snprintf(out, size, "%.17g", value);
   // Beyond the printed text there must be room for the terminator and the two bytes of ".0".
   if ((written < 0) || (static_cast<size_t>(written) + 3 > size))
      return 0;
   size_t length = static_cast<size_t>(written);
   if ((memchr(out, '.', length) == nullptr) && (memchr(out, 'e', length) == nullptr))
   {
      out[length++] = '.';
      out[length++] = '0';
   }
   char *exponent = static_cast<char *>(memchr(out, 'e', length));
   if (exponent == nullptr)
      return length;
   // For "e-08" start moves past the minus, so only the zero goes and "e-8" is left; for "e+20" it
   // stays on the plus, which is removed.
   char *start = exponent + 1;
   char *end = start + 1;
   if (*start == '-')
      start++;
   while ((end < out + length) && (*end == '0'))
      end++;
   if (end != start)
   {
      memmove(start, end, static_cast<size_t>(out + length - end));
      length -= static_cast<size_t>(end - start);
   }
   return length;
}

int AppendDump(const char *buffer, size_t size, void *data)
{
   static_cast<std::string *>(data)->append(buffer, size);
   return 0;
}
} // namespace

JsonTextWriter::JsonTextWriter(size_t expectedBytes)
{
   m_text.reserve(expectedBytes);
}

void JsonTextWriter::separate()
{
   // m_followsValue is true when the next item needs a comma before it. After {"a": 1 it is true,
   // so name("b") writes the comma; name() then clears it, so that b's value follows the colon
   // directly.
   if (m_followsValue)
      m_text.append(", ", 2);
   m_followsValue = true;
}

JsonTextWriter &JsonTextWriter::beginObject()
{
   separate();
   m_text += '{';
   m_followsValue = false;
   return *this;
}

JsonTextWriter &JsonTextWriter::endObject()
{
   m_text += '}';
   // The closed object is itself a value of whatever holds it, so the next item there needs a
   // comma even when the object was empty.
   m_followsValue = true;
   return *this;
}

JsonTextWriter &JsonTextWriter::beginArray()
{
   separate();
   m_text += '[';
   m_followsValue = false;
   return *this;
}

JsonTextWriter &JsonTextWriter::endArray()
{
   m_text += ']';
   m_followsValue = true;
   return *this;
}

JsonTextWriter &JsonTextWriter::name(const char *name)
{
   separate();
   json_append_string_utf8(m_text, name);
   m_text.append(": ", 2);
   m_followsValue = false;
   return *this;
}

JsonTextWriter &JsonTextWriter::integer(int64_t value)
{
   separate();
   // The longest value, -9223372036854775808, takes 20 characters, so to_chars has room; it writes
   // no terminator, and its end pointer bounds the append.
   char digits[24];
   m_text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
   return *this;
}

JsonTextWriter &JsonTextWriter::real(double value)
{
   // NaN and the infinities have no JSON form. This returns before separate(), as null() calls it
   // itself and a second call would write an extra comma.
   if (!std::isfinite(value))
      return null();
   separate();
   char digits[32];
   m_text.append(digits, PutReal(digits, sizeof(digits), value));
   return *this;
}

JsonTextWriter &JsonTextWriter::boolean(bool value)
{
   separate();
   if (value)
      m_text.append("true", 4);
   else
      m_text.append("false", 5);
   return *this;
}

JsonTextWriter &JsonTextWriter::null()
{
   separate();
   m_text.append("null", 4);
   return *this;
}

JsonTextWriter &JsonTextWriter::text(const wchar_t *text)
{
   separate();
   json_append_string_w(m_text, text);
   return *this;
}

JsonTextWriter &JsonTextWriter::textUTF8(const char *text)
{
   separate();
   json_append_string_utf8(m_text, text);
   return *this;
}

JsonTextWriter &JsonTextWriter::timestamp(int64_t seconds)
{
   return time(FormatISO8601TimestampTo, seconds);
}

JsonTextWriter &JsonTextWriter::timestampMs(int64_t milliseconds)
{
   return time(FormatISO8601TimestampMsTo, milliseconds);
}

// The time texts hold digits, "-", ":", ".", "T" and "Z" only: nothing to escape.
JsonTextWriter &JsonTextWriter::time(size_t (*format)(char *, int64_t), int64_t value)
{
   if (value == 0)
      return null();
   separate();
   char text[ISO8601_TEXT_SIZE + 2];
   size_t length = format(text + 1, value);
   text[0] = '"';
   text[length + 1] = '"';
   m_text.append(text, length + 2);
   return *this;
}

JsonTextWriter &JsonTextWriter::document(const json_t *value)
{
   if (value == nullptr)
      return null();
   separate();
   // JSON_ENCODE_ANY lets the root be a plain string, number or null, which jansson otherwise
   // refuses to dump. The pieces go straight to the end of m_text.
   json_dump_callback(value, AppendDump, &m_text, JSON_ENCODE_ANY);
   return *this;
}
