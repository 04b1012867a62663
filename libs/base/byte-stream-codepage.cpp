// Byte-stream texts in a chosen code page, converted by iconv between the
// wide text used inside and the code page's bytes.
#include "ovbytestream.h"
#include "ovunicode.h"
#include <cerrno>
#include <strings.h>
#include <iconv.h>
#include <string>

namespace
{
const char DEFAULT_CODEPAGE[] = "UTF-8";
// glibc's name for the in-memory form of wchar_t.
const char WIDE_ENCODING[] = "WCHAR_T";

const char *CodepageOrDefault(const char *codepage)
{
   return ((codepage != nullptr) && (*codepage != 0)) ? codepage : DEFAULT_CODEPAGE;
}

// One iconv conversion; invalid() when iconv does not know a side.
class Conversion
{
   iconv_t m_handle;

 public:
   Conversion(const char *to, const char *from) : m_handle(iconv_open(to, from)) {}
   Conversion(const Conversion &) = delete;
   Conversion &operator=(const Conversion &) = delete;
   ~Conversion()
   {
      if (!invalid())
         iconv_close(m_handle);
   }

   bool invalid() const { return m_handle == reinterpret_cast<iconv_t>(-1); }

   // Converts as much as fits, appending to out; false with errno set when
   // the input stops at a sequence that cannot be converted.
   bool step(const char **in, size_t *inLeft, std::string *out)
   {
      char buffer[1024];
      char *next = buffer;
      size_t room = sizeof(buffer);
      size_t rc = iconv(m_handle, const_cast<char **>(in), inLeft, &next, &room);
      out->append(buffer, static_cast<size_t>(next - buffer));
      return (rc != static_cast<size_t>(-1)) || (errno == E2BIG);
   }

   // Writes the sequence that returns a stateful code page to its start.
   void finish(std::string *out)
   {
      char buffer[64];
      char *next = buffer;
      size_t room = sizeof(buffer);
      iconv(m_handle, nullptr, nullptr, &next, &room);
      out->append(buffer, static_cast<size_t>(next - buffer));
   }
};

// Characters the code page lacks become '?', so one of them never loses the
// rest of the text.
bool Encode(const wchar_t *text, size_t count, const char *codepage, std::string *out)
{
   Conversion conversion(codepage, WIDE_ENCODING);
   if (conversion.invalid())
      return false;
   const char *in = reinterpret_cast<const char *>(text);
   size_t inLeft = count * sizeof(wchar_t);
   while (inLeft > 0)
   {
      if (conversion.step(&in, &inLeft, out))
         continue;
      in += sizeof(wchar_t);
      inLeft -= sizeof(wchar_t);
      const wchar_t replacement = L'?';
      const char *replacementIn = reinterpret_cast<const char *>(&replacement);
      size_t replacementLeft = sizeof(replacement);
      conversion.step(&replacementIn, &replacementLeft, out);
   }
   conversion.finish(out);
   return true;
}

// Byte sequences the code page does not define become U+FFFD, one byte at a
// time, as the base library's UTF-8 decoding does.
bool Decode(const uint8_t *bytes, size_t size, const char *codepage, std::wstring *out)
{
   Conversion conversion(WIDE_ENCODING, codepage);
   if (conversion.invalid())
      return false;
   const char *in = reinterpret_cast<const char *>(bytes);
   size_t inLeft = size;
   std::string wideBytes;
   while (inLeft > 0)
   {
      if (conversion.step(&in, &inLeft, &wideBytes))
         continue;
      const wchar_t replacement = REPLACEMENT_CHARACTER;
      wideBytes.append(reinterpret_cast<const char *>(&replacement), sizeof(replacement));
      in++;
      inLeft--;
   }
   out->resize(wideBytes.size() / sizeof(wchar_t));
   memcpy(out->data(), wideBytes.data(), out->size() * sizeof(wchar_t));
   return true;
}

// Bytes of one zero character: what a second zero character adds, so a byte
// order mark at the start is not counted.
size_t TerminatorWidth(const char *codepage)
{
   std::string one, two;
   if (!Encode(L"\0", 1, codepage, &one) || !Encode(L"\0\0", 2, codepage, &two) || (two.size() <= one.size()))
      return 0;
   return two.size() - one.size();
}
} // namespace

wchar_t *ConstByteStream::readStringWCore(const char *codepage, ssize_t length, bool lengthPrefixed, bool nullTerminated)
{
   codepage = CodepageOrDefault(codepage);
   size_t start = m_pos;
   size_t size = 0;
   size_t terminatorWidth = 0;
   bool known = true;
   if (lengthPrefixed)
      known = readLengthPrefix(&size);
   else if (length >= 0)
      size = static_cast<size_t>(length);
   else if (nullTerminated)
      known = findTerminator(codepage, &size, &terminatorWidth);
   else
      known = false;

   std::wstring text;
   if (!known || (remaining() < size + terminatorWidth) || !Decode(m_data + m_pos, size, codepage, &text))
   {
      m_pos = start;
      return nullptr;
   }
   m_pos += size + terminatorWidth;
   return MemCopyStringW(text.c_str());
}

bool ConstByteStream::findTerminator(const char *codepage, size_t *size, size_t *width) const
{
   *width = TerminatorWidth(codepage);
   if (*width == 0)
      return false;
   for (size_t offset = 0; offset + *width <= remaining(); offset += *width)
   {
      const uint8_t *unit = m_data + m_pos + offset;
      size_t zeros = 0;
      while ((zeros < *width) && (unit[zeros] == 0))
         zeros++;
      if (zeros == *width)
      {
         *size = offset;
         return true;
      }
   }
   return false;
}

size_t ByteStream::writeString(const wchar_t *text, const char *codepage, ssize_t length, bool prependLength, bool nullTerminate)
{
   codepage = CodepageOrDefault(codepage);
   size_t count = (text == nullptr) ? 0 : ((length < 0) ? wcslen(text) : static_cast<size_t>(length));
   std::string bytes;
   if (!Encode(text, count, codepage, &bytes))
      return 0;
   size_t terminatorWidth = nullTerminate ? TerminatorWidth(codepage) : 0;
   size_t written = prependLength ? writeLengthPrefix(bytes.size()) : 0;
   write(bytes.data(), bytes.size());
   for (size_t i = 0; i < terminatorWidth; i++)
      writeByte(0);
   return written + bytes.size() + terminatorWidth;
}

static bool IsUtf8(const char *codepage)
{
   return (codepage == nullptr) || (*codepage == 0) || !strcasecmp(codepage, "UTF-8") || !strcasecmp(codepage, "UTF8");
}

// UTF-8 takes the fast path, which replaces what is not valid rather than
// failing.
std::wstring DecodeCodepageText(const char *bytes, size_t length, const char *codepage)
{
   std::wstring text;
   if (!IsUtf8(codepage) && Decode(reinterpret_cast<const uint8_t *>(bytes), length, codepage, &text))
      return text;
   text.resize(utf8_wchar_len(bytes, static_cast<ssize_t>(length)) + 1);
   text.resize(utf8_to_wchar(bytes, static_cast<ssize_t>(length), text.data(), text.size()));
   return text;
}
