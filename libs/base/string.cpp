// Immutable wide-text values: construction from wide and UTF-8 text, comparison, search,
// substrings, case and number conversions.
#include "ovstring.h"
#include "ovunicode.h"

#include <cwctype>

// Holds a text with its length, either in a small buffer inside the object or in a heap block, and
// m_buffer points to the one in use. The constructors first set up an empty internal text, so that
// setValue() and moveFrom() find a valid state when they decide what to release. Those two do the
// work of assignment. Operations such as substring() or toUppercase() leave the object alone and
// return a new one, and formatting and joining assemble their text in a StringBuffer that is then
// moved into the result.
const String String::empty;

// m_allocated counts the characters of the heap block including the terminator, and is 0 while the
// internal buffer is in use.
String::String() : m_buffer(m_internalBuffer), m_length(0), m_allocated(0)
{
   m_internalBuffer[0] = 0;
}

String::String(const wchar_t *text) : String()
{
   if (text != nullptr)
      setValue(text, wcslen(text));
}

String::String(const wchar_t *text, size_t length) : String()
{
   if (text != nullptr)
      setValue(text, length);
}

String::String(const char *utf8) : String()
{
   if (utf8 != nullptr)
      *this = String(utf8, strlen(utf8));
}

String::String(const char *utf8, size_t length) : String()
{
   if (utf8 == nullptr)
      return;
   // Measured before decoding, as the number of characters may be smaller than that of the bytes.
   // The terminator needs one more place, so a text of exactly STRING_INTERNAL_BUFFER_SIZE
   // characters already goes to the heap.
   size_t chars = utf8_wchar_len(utf8, static_cast<ssize_t>(length));
   if (chars >= STRING_INTERNAL_BUFFER_SIZE)
   {
      m_allocated = chars + 1;
      m_buffer = MemAllocArrayNoInit<wchar_t>(m_allocated);
   }
   m_length = utf8_to_wchar(utf8, static_cast<ssize_t>(length), m_buffer, chars + 1);
}

String::String(const String &src) : String()
{
   setValue(src.m_buffer, src.m_length);
}

String::String(String &&src) noexcept : String()
{
   moveFrom(src);
}

String::~String()
{
   // Only a heap block may be freed; the internal buffer is part of the object.
   if (!isInternalBuffer())
      MemFree(m_buffer);
}

String &String::operator=(const String &src)
{
   if (&src != this)
      setValue(src.m_buffer, src.m_length);
   return *this;
}

String &String::operator=(String &&src) noexcept
{
   if (&src != this)
      moveFrom(src);
   return *this;
}

String &String::operator=(const wchar_t *text)
{
   // Null assigns the empty text, and the string's own buffer is left as it is.
   if (text == nullptr)
      setValue(L"", 0);
   else if (text != m_buffer)
      setValue(text, wcslen(text));
   return *this;
}

// Sets the text from length characters, which need not be terminated and may lie inside this
// string's present buffer. A short text goes to the internal buffer, a longer one reuses the heap
// block if it has room, and otherwise gets a new one.
void String::setValue(const wchar_t *text, size_t length)
{
   if (length < STRING_INTERNAL_BUFFER_SIZE)
   {
      // Text may point into our own heap buffer; copy before releasing it.
      wmemmove(m_internalBuffer, text, length);
      if (!isInternalBuffer())
      {
         MemFree(m_buffer);
         m_buffer = m_internalBuffer;
         m_allocated = 0;
      }
   }
   else if (isInternalBuffer() || m_allocated <= length)
   {
      // The new block is filled before the old one is released, since the text may be part of the
      // old one.
      wchar_t *buffer = MemAllocArrayNoInit<wchar_t>(length + 1);
      wmemcpy(buffer, text, length);
      if (!isInternalBuffer())
         MemFree(m_buffer);
      m_buffer = buffer;
      m_allocated = length + 1;
   }
   else
   {
      // The block is large enough and is kept; source and target may overlap, hence the move
      // rather than a copy.
      wmemmove(m_buffer, text, length);
   }
   m_length = length;
   m_buffer[length] = 0;
}

// Leaves the other string empty and usable. The other must not be this same string, whose heap
// block would be freed before it is taken over; the move assignment checks for that.
void String::moveFrom(String &other)
{
   if (!isInternalBuffer())
      MemFree(m_buffer);
   if (other.isInternalBuffer())
   {
      // An internal text has to be copied, as a pointer to it would refer into the other object.
      // The extra character is the terminator.
      wmemcpy(m_internalBuffer, other.m_internalBuffer, other.m_length + 1);
      m_buffer = m_internalBuffer;
      m_allocated = 0;
   }
   else
   {
      m_buffer = other.m_buffer;
      m_allocated = other.m_allocated;
      // From here on the block has one owner; the other string falls back to its internal buffer
      // and will not free it.
      other.m_buffer = other.m_internalBuffer;
      other.m_allocated = 0;
   }
   m_length = other.m_length;
   other.m_length = 0;
   other.m_internalBuffer[0] = 0;
}

bool String::equals(const String &s) const
{
   // Compares by length, so characters after an embedded null count here, while the overload for a
   // plain pointer stops at the first null.
   return m_length == s.m_length && wmemcmp(m_buffer, s.m_buffer, m_length) == 0;
}

bool String::equals(const wchar_t *s) const
{
   return s != nullptr && wcscmp(m_buffer, s) == 0;
}

bool String::equalsIgnoreCase(const wchar_t *s) const
{
   return s != nullptr && wcscasecmp(m_buffer, s) == 0;
}

bool String::startsWith(const wchar_t *prefix) const
{
   size_t len = wcslen(prefix);
   // The length is checked first, so that the comparison does not run past the end of a shorter
   // string.
   return len <= m_length && wmemcmp(m_buffer, prefix, len) == 0;
}

bool String::endsWith(const wchar_t *suffix) const
{
   size_t len = wcslen(suffix);
   return len <= m_length && wmemcmp(m_buffer + m_length - len, suffix, len) == 0;
}

ssize_t String::find(const wchar_t *s, size_t start) const
{
   // A start equal to the length is allowed and points at the terminator: an empty search text is
   // found there, any other is not.
   if (start > m_length)
      return npos;
   const wchar_t *p = wcsstr(m_buffer + start, s);
   return (p != nullptr) ? p - m_buffer : npos;
}

ssize_t String::findIgnoreCase(const wchar_t *s, size_t start) const
{
   size_t len = wcslen(s);
   // Written as a sum because m_length - len would wrap around for a search text longer than the
   // string.
   for (size_t i = start; i + len <= m_length; i++)
      if (wcsncasecmp(m_buffer + i, s, len) == 0)
         return static_cast<ssize_t>(i);
   return npos;
}

ssize_t String::find(wchar_t ch, size_t start) const
{
   for (size_t i = start; i < m_length; i++)
      if (m_buffer[i] == ch)
         return static_cast<ssize_t>(i);
   return npos;
}

String String::substring(size_t start, ssize_t len) const
{
   if (start >= m_length)
      return String();
   size_t avail = m_length - start;
   // A negative length means up to the end, and a longer one is cut: for "abcdef", start 2 and
   // length 10 leave 4 characters, "cdef".
   size_t count = (len < 0 || static_cast<size_t>(len) > avail) ? avail : static_cast<size_t>(len);
   return String(m_buffer + start, count);
}

String String::trimmed() const
{
   size_t start = 0, end = m_length;
   while (start < end && iswspace(m_buffer[start]))
      start++;
   // The end stops at start, so a text of blanks alone gives an empty string.
   while (end > start && iswspace(m_buffer[end - 1]))
      end--;
   return String(m_buffer + start, end - start);
}

String String::toUppercase() const
{
   String s(*this);
   // Converts character by character, so the length cannot change.
   for (size_t i = 0; i < s.m_length; i++)
      s.m_buffer[i] = towupper(s.m_buffer[i]);
   return s;
}

String String::toLowercase() const
{
   String s(*this);
   for (size_t i = 0; i < s.m_length; i++)
      s.m_buffer[i] = towlower(s.m_buffer[i]);
   return s;
}

// Returns a newly allocated text that the caller must release with MemFree.
char *String::getUTF8String() const
{
   return UTF8StringFromWideString(m_buffer);
}

size_t String::getUTF8Length() const
{
   return wchar_utf8_len(m_buffer, static_cast<ssize_t>(m_length));
}

uint32_t String::hash() const
{
   // FNV-1a over the characters; stable across runs so it may be stored.
   uint32_t h = 2166136261u;
   // Each character is mixed in as one 32-bit unit, not byte by byte.
   for (size_t i = 0; i < m_length; i++)
   {
      h ^= static_cast<uint32_t>(m_buffer[i]);
      h *= 16777619u;
   }
   return h;
}

String String::toString(int32_t value)
{
   // The longest value, -2147483648, takes 11 characters and the terminator.
   wchar_t buffer[16];
   swprintf(buffer, countof(buffer), L"%d", value);
   return String(buffer);
}

String String::toString(uint32_t value)
{
   wchar_t buffer[16];
   swprintf(buffer, countof(buffer), L"%u", value);
   return String(buffer);
}

String String::toString(int64_t value)
{
   // The longest 64-bit value takes 20 characters including the sign, and the terminator.
   wchar_t buffer[32];
   swprintf(buffer, countof(buffer), L"%lld", static_cast<long long>(value));
   return String(buffer);
}

String String::toString(uint64_t value)
{
   wchar_t buffer[32];
   swprintf(buffer, countof(buffer), L"%llu", static_cast<unsigned long long>(value));
   return String(buffer);
}

String String::toString(double value, int precision)
{
   wchar_t buffer[64];
   swprintf(buffer, countof(buffer), L"%.*f", precision, value);
   return String(buffer);
}

String String::toString(const uint8_t *data, size_t size)
{
   StringBuffer sb;
   sb.appendAsHexString(data, size);
   return String(std::move(sb));
}

String String::format(const wchar_t *format, ...)
{
   StringBuffer sb;
   va_list args;
   va_start(args, format);
   sb.appendFormattedStringV(format, args);
   va_end(args);
   return String(std::move(sb));
}

String operator+(const String &left, const String &right)
{
   // The left operand is copied into the buffer, so neither operand changes.
   StringBuffer sb(left);
   sb.append(right);
   return String(std::move(sb));
}

String operator+(const String &left, const wchar_t *right)
{
   StringBuffer sb(left);
   sb.append(right);
   return String(std::move(sb));
}

String operator+(const wchar_t *left, const String &right)
{
   StringBuffer sb(left);
   sb.append(right);
   return String(std::move(sb));
}
