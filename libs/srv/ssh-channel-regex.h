// The compiled patterns of an interactive SSH channel: byte patterns
// matched against the raw receive buffer, and wide patterns matched against
// output lines. Both keep the compile error text for the log.
//
// Thread-safety: matching allocates its own match data, so one compiled
// pattern may be matched from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteRegex
{
   void *m_code = nullptr;

 public:
   ByteRegex() = default;
   ~ByteRegex();
   ByteRegex(const ByteRegex &) = delete;
   ByteRegex &operator=(const ByteRegex &) = delete;

   // "." matches line breaks, CR, LF and CRLF end lines; multiLine lets "^"
   // and "$" match at every line. False, with the error text, when the
   // pattern does not compile.
   bool compile(const char *pattern, bool multiLine, std::string *error);
   bool isValid() const { return m_code != nullptr; }
   // Finds the first match in the bytes; its start and end offsets go to
   // *start and *end.
   bool search(const uint8_t *data, size_t size, size_t *start = nullptr, size_t *end = nullptr) const;
};

class WideLineRegex
{
   void *m_code = nullptr;

 public:
   WideLineRegex() = default;
   ~WideLineRegex();
   WideLineRegex(const WideLineRegex &) = delete;
   WideLineRegex &operator=(const WideLineRegex &) = delete;

   // The UTF-8 pattern in wide form, cut to 255 characters; any newline
   // sequence ends a line.
   bool compile(const char *pattern, std::string *error);
   bool isValid() const { return m_code != nullptr; }
   bool matches(const wchar_t *text) const;
};
