// An answer written straight to JSON text, byte for byte the text jansson's
// dump without flags gives for the same document: ", " between members and
// elements, ": " after a name, members in the order written, strings
// escaped as the dump escapes them, reals in its form. For answers of many
// rows, whose documents cost several times more to build and dump than to
// write.
//
// The caller writes a well-formed document: a value after every name, each
// container closed, and no name twice in one object (a document keeps only
// one of them; this text would hold both). One writer per answer, on one
// thread.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class JsonTextWriter
{
 public:
   explicit JsonTextWriter(size_t expectedBytes);

   JsonTextWriter &beginObject();
   JsonTextWriter &endObject();
   JsonTextWriter &beginArray();
   JsonTextWriter &endArray();
   // The name of the member whose value comes next.
   JsonTextWriter &name(const char *name);

   JsonTextWriter &integer(int64_t value);
   // JSON null for infinities and NaN, which a document cannot hold.
   JsonTextWriter &real(double value);
   JsonTextWriter &boolean(bool value);
   JsonTextWriter &null();
   // JSON null for a null text.
   JsonTextWriter &text(const wchar_t *text);
   // UTF-8 from outside, a database cell say: what text gives for its wide
   // form; null for a null text.
   JsonTextWriter &textUTF8(const char *text);
   // The ISO 8601 text of a time in seconds; null for 0 ("never").
   JsonTextWriter &timestamp(int64_t seconds);
   JsonTextWriter &timestampMs(int64_t milliseconds);
   // A value some other code built as a document (null for a null value);
   // the value stays the caller's.
   JsonTextWriter &document(const json_t *value);

   const std::string &written() const { return m_text; }
   // The text written; the writer is left empty.
   std::string take() { return std::move(m_text); }

 private:
   // ", " before a value or name that follows another in its container.
   void separate();
   // A time through the formatter of its unit; null for 0.
   JsonTextWriter &time(size_t (*format)(char *, int64_t), int64_t value);

   std::string m_text;
   bool m_followsValue = false;
};
