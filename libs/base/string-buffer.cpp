// Growable wide-text buffers: appends of texts, numbers, formats and hex, and in-place edits.
#include "ovstring.h"
#include "ovunicode.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cwctype>

void StringBuffer::grow(size_t additional)
{
   size_t needed = m_length + additional + 1;
   if (isInternalBuffer())
   {
      if (needed <= STRING_INTERNAL_BUFFER_SIZE)
         return;
      size_t capacity = needed < 64 ? 64 : needed;
      wchar_t *buffer = MemAllocArrayNoInit<wchar_t>(capacity);
      wmemcpy(buffer, m_internalBuffer, m_length + 1);
      m_buffer = buffer;
      m_allocated = capacity;
   }
   else if (needed > m_allocated)
   {
      size_t capacity = m_allocated * 2;
      if (capacity < needed)
         capacity = needed;
      m_buffer = MemReallocArray(m_buffer, capacity);
      m_allocated = capacity;
   }
}

StringBuffer &StringBuffer::append(const wchar_t *text)
{
   return (text != nullptr) ? append(text, wcslen(text)) : *this;
}

StringBuffer &StringBuffer::append(const wchar_t *text, size_t len)
{
   if (text == nullptr || len == 0)
      return *this;
   // Text may point into this buffer, which grow() can move.
   if (text >= m_buffer && text < m_buffer + m_length)
   {
      String copy(text, len);
      return append(copy.cstr(), len);
   }
   grow(len);
   wmemcpy(m_buffer + m_length, text, len);
   m_length += len;
   m_buffer[m_length] = 0;
   return *this;
}

// The decimal text swprintf's "%d" family writes, without its cost: an
// event's parameters and a threshold's definition append numbers often.
template <typename T> static StringBuffer &AppendDecimal(StringBuffer &buffer, T n)
{
   char digits[24];
   char *end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
   wchar_t text[24];
   std::copy(digits, end, text);
   return buffer.append(text, static_cast<size_t>(end - digits));
}

StringBuffer &StringBuffer::append(int32_t n)
{
   return AppendDecimal(*this, n);
}
StringBuffer &StringBuffer::append(uint32_t n)
{
   return AppendDecimal(*this, n);
}
StringBuffer &StringBuffer::append(int64_t n)
{
   return AppendDecimal(*this, n);
}
StringBuffer &StringBuffer::append(uint64_t n)
{
   return AppendDecimal(*this, n);
}
StringBuffer &StringBuffer::append(double d, const wchar_t *format) { return appendFormattedString(format, d); }

StringBuffer &StringBuffer::appendUtf8String(const char *text, ssize_t len)
{
   if (text == nullptr)
      return *this;
   size_t chars = utf8_wchar_len(text, len);
   grow(chars);
   m_length += utf8_to_wchar(text, len, m_buffer + m_length, chars + 1);
   return *this;
}

StringBuffer &StringBuffer::appendFormattedString(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   appendFormattedStringV(format, args);
   va_end(args);
   return *this;
}

StringBuffer &StringBuffer::appendFormattedStringV(const wchar_t *format, va_list args)
{
   // vswprintf reports truncation only as failure, so retry with more room.
   size_t room = 256;
   while (true)
   {
      grow(room);
      va_list copy;
      va_copy(copy, args);
      errno = 0;
      int n = vswprintf(m_buffer + m_length, room + 1, format, copy);
      va_end(copy);
      if (n >= 0)
      {
         m_length += static_cast<size_t>(n);
         break;
      }
      m_buffer[m_length] = 0;
      if (errno == EILSEQ || room >= 16 * 1024 * 1024)
      {
         // A narrow argument that is not valid text: keep the format so the
         // line still says what happened instead of vanishing.
         append(format);
         break;
      }
      room *= 4;
   }
   return *this;
}

StringBuffer &StringBuffer::appendAsHexString(const void *data, size_t size, wchar_t separator)
{
   static const wchar_t digits[] = L"0123456789ABCDEF";
   auto bytes = static_cast<const uint8_t *>(data);
   grow(size * 3);
   for (size_t i = 0; i < size; i++)
   {
      if (separator != 0 && i > 0)
         m_buffer[m_length++] = separator;
      m_buffer[m_length++] = digits[bytes[i] >> 4];
      m_buffer[m_length++] = digits[bytes[i] & 15];
   }
   m_buffer[m_length] = 0;
   return *this;
}

StringBuffer &StringBuffer::appendPreallocated(wchar_t *text)
{
   if (text != nullptr)
   {
      append(text);
      MemFree(text);
   }
   return *this;
}

StringBuffer &StringBuffer::repeat(const wchar_t *text, size_t count)
{
   size_t len = wcslen(text);
   grow(len * count);
   for (size_t i = 0; i < count; i++)
      append(text, len);
   return *this;
}

void StringBuffer::insert(size_t index, const wchar_t *text, size_t len)
{
   if (index >= m_length)
   {
      append(text, len);
      return;
   }
   String copy(text, len); // text may point into this buffer
   grow(len);
   wmemmove(m_buffer + index + len, m_buffer + index, m_length - index + 1);
   wmemcpy(m_buffer + index, copy.cstr(), len);
   m_length += len;
}

void StringBuffer::insertPlaceholder(size_t index, size_t count, wchar_t fill)
{
   if (index > m_length)
      index = m_length;
   grow(count);
   wmemmove(m_buffer + index + count, m_buffer + index, m_length - index + 1);
   wmemset(m_buffer + index, fill, count);
   m_length += count;
}

size_t StringBuffer::replace(const wchar_t *what, const wchar_t *with)
{
   size_t whatLen = wcslen(what);
   if (whatLen == 0 || m_length < whatLen)
      return 0;
   size_t withLen = wcslen(with);
   StringBuffer result;
   size_t count = 0, pos = 0;
   while (true)
   {
      ssize_t next = find(what, pos);
      if (next == npos)
         break;
      result.append(m_buffer + pos, static_cast<size_t>(next) - pos);
      result.append(with, withLen);
      pos = static_cast<size_t>(next) + whatLen;
      count++;
   }
   if (count > 0)
   {
      result.append(m_buffer + pos, m_length - pos);
      *this = std::move(result);
   }
   return count;
}

void StringBuffer::removeRange(size_t start, ssize_t len)
{
   if (start >= m_length)
      return;
   size_t count = (len < 0 || start + static_cast<size_t>(len) > m_length) ? m_length - start : static_cast<size_t>(len);
   wmemmove(m_buffer + start, m_buffer + start + count, m_length - start - count + 1);
   m_length -= count;
}

void StringBuffer::shrink(size_t chars)
{
   m_length = (chars < m_length) ? m_length - chars : 0;
   m_buffer[m_length] = 0;
}

void StringBuffer::trim()
{
   *this = trimmed();
}

void StringBuffer::toUppercase()
{
   for (size_t i = 0; i < m_length; i++)
      m_buffer[i] = towupper(m_buffer[i]);
}

void StringBuffer::toLowercase()
{
   for (size_t i = 0; i < m_length; i++)
      m_buffer[i] = towlower(m_buffer[i]);
}

void StringBuffer::clear(bool releaseBuffer)
{
   if (releaseBuffer && !isInternalBuffer())
   {
      MemFree(m_buffer);
      m_buffer = m_internalBuffer;
      m_allocated = 0;
   }
   m_length = 0;
   m_buffer[0] = 0;
}

void StringBuffer::escapeCharacter(wchar_t ch, wchar_t escape)
{
   size_t count = 0;
   for (size_t i = 0; i < m_length; i++)
      if (m_buffer[i] == ch)
         count++;
   if (count == 0)
      return;
   grow(count);
   for (size_t i = 0; i < m_length; i++)
   {
      if (m_buffer[i] == ch)
      {
         wmemmove(m_buffer + i + 1, m_buffer + i, m_length - i + 1);
         m_buffer[i] = escape;
         m_length++;
         i++;
      }
   }
}

wchar_t *StringBuffer::takeBuffer()
{
   wchar_t *result = isInternalBuffer() ? MemCopyStringW(m_buffer) : m_buffer;
   m_buffer = m_internalBuffer;
   m_allocated = 0;
   m_length = 0;
   m_internalBuffer[0] = 0;
   return result;
}
