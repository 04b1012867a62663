// Writing a handler's answer as JSON text in the form of jansson's dump
// without flags; the strings go through the server's escapers, which write
// what that dump writes.
#include "json-result-writer.h"

#include <ovjson.h>
#include <ovtext.h>

#include <charconv>

JsonResultWriter::JsonResultWriter(size_t expectedBytes)
{
   m_text.reserve(expectedBytes);
}

void JsonResultWriter::separate()
{
   if (m_followsValue)
      m_text.append(", ", 2);
   m_followsValue = true;
}

JsonResultWriter &JsonResultWriter::beginObject()
{
   separate();
   m_text += '{';
   m_followsValue = false;
   return *this;
}

JsonResultWriter &JsonResultWriter::endObject()
{
   m_text += '}';
   m_followsValue = true;
   return *this;
}

JsonResultWriter &JsonResultWriter::beginArray()
{
   separate();
   m_text += '[';
   m_followsValue = false;
   return *this;
}

JsonResultWriter &JsonResultWriter::endArray()
{
   m_text += ']';
   m_followsValue = true;
   return *this;
}

JsonResultWriter &JsonResultWriter::name(const char *name)
{
   separate();
   json_append_string_utf8(m_text, name);
   m_text.append(": ", 2);
   m_followsValue = false;
   return *this;
}

JsonResultWriter &JsonResultWriter::integer(int64_t value)
{
   separate();
   char digits[24];
   m_text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
   return *this;
}

JsonResultWriter &JsonResultWriter::null()
{
   separate();
   m_text.append("null", 4);
   return *this;
}

JsonResultWriter &JsonResultWriter::text(const wchar_t *text)
{
   separate();
   json_append_string_w(m_text, text);
   return *this;
}

JsonResultWriter &JsonResultWriter::textUTF8(const char *text)
{
   separate();
   json_append_string_utf8(m_text, text);
   return *this;
}

// The time texts hold digits, "-", ":", ".", "T" and "Z" only: nothing to escape.
JsonResultWriter &JsonResultWriter::timestamp(int64_t seconds)
{
   if (seconds == 0)
      return null();
   separate();
   m_text += '"';
   m_text += FormatISO8601Timestamp(seconds);
   m_text += '"';
   return *this;
}

JsonResultWriter &JsonResultWriter::timestampMs(int64_t milliseconds)
{
   if (milliseconds == 0)
      return null();
   separate();
   m_text += '"';
   m_text += FormatISO8601TimestampMs(milliseconds);
   m_text += '"';
   return *this;
}
