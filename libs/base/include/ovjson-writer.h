// A handler's answer written straight to JSON text, byte for byte the text
// JsonResult gives for the same document built with jansson: ", " between
// members and elements, ": " after a name, members in the order written,
// strings escaped as the dump escapes them. For answers of many rows, whose
// documents cost several times more to build and dump than to write.
//
// The caller writes a well-formed document: a value after every name, each
// container closed, and no name twice in one object (a document keeps only
// one of them; this text would hold both). One writer per answer, on one
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class JsonResultWriter
{
 public:
   explicit JsonResultWriter(size_t expectedBytes);

   JsonResultWriter &beginObject();
   JsonResultWriter &endObject();
   JsonResultWriter &beginArray();
   JsonResultWriter &endArray();
   // The name of the member whose value comes next.
   JsonResultWriter &name(const char *name);

   JsonResultWriter &integer(int64_t value);
   JsonResultWriter &null();
   // JSON null for a null text.
   JsonResultWriter &text(const wchar_t *text);
   // UTF-8 from outside, a database cell say: what text gives for its wide
   // form; null for a null text.
   JsonResultWriter &textUTF8(const char *text);
   // The ISO 8601 text of a time in seconds; null for 0 ("never").
   JsonResultWriter &timestamp(int64_t seconds);
   JsonResultWriter &timestampMs(int64_t milliseconds);

   // The text written; the writer is left empty.
   std::string take() { return std::move(m_text); }

 private:
   // ", " before a value or name that follows another in its container.
   void separate();

   std::string m_text;
   bool m_followsValue = false;
};
