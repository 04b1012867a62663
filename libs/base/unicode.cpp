// Conversions between UTF-8, UTF-16 and wide text, with invalid sequences replaced, and the
// check that UTF-8 holds none.
#include "ovunicode.h"
#include "ovunicode-string.h"

namespace {

inline bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
inline bool IsValidCodePoint(uint32_t cp) { return cp <= 0x10FFFF && !IsSurrogate(cp); }

size_t TextLength(const char *s, ssize_t len) { return len < 0 ? strlen(s) : static_cast<size_t>(len); }
size_t TextLength(const wchar_t *s, ssize_t len) { return len < 0 ? wcslen(s) : static_cast<size_t>(len); }
size_t TextLength(const uint16_t *s, ssize_t len)
{
   if (len >= 0)
      return static_cast<size_t>(len);
   size_t n = 0;
   while (s[n] != 0)
      n++;
   return n;
}

// Decodes one code point starting at src[*pos], advancing *pos past it.
// A malformed sequence consumes its lead byte (or the longest valid prefix)
// and yields the replacement character, as the Unicode standard recommends.
uint32_t DecodeUTF8(const unsigned char *src, size_t len, size_t *pos)
{
   unsigned char c = src[(*pos)++];
   if (c < 0x80)
      return c;

   int extra;
   uint32_t cp, minimum;
   if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; minimum = 0x80; }
   else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; minimum = 0x800; }
   else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; minimum = 0x10000; }
   else return REPLACEMENT_CHARACTER;

   for (int i = 0; i < extra; i++)
   {
      if (*pos >= len || (src[*pos] & 0xC0) != 0x80)
         return REPLACEMENT_CHARACTER;
      cp = (cp << 6) | (src[(*pos)++] & 0x3F);
   }
   if (cp < minimum || !IsValidCodePoint(cp))
      return REPLACEMENT_CHARACTER;
   return cp;
}

size_t EncodeUTF8(uint32_t cp, char *out)
{
   if (!IsValidCodePoint(cp))
      cp = REPLACEMENT_CHARACTER;
   if (cp < 0x80) { out[0] = static_cast<char>(cp); return 1; }
   if (cp < 0x800)
   {
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
      return 2;
   }
   if (cp < 0x10000)
   {
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
      return 3;
   }
   out[0] = static_cast<char>(0xF0 | (cp >> 18));
   out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
   out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
   out[3] = static_cast<char>(0x80 | (cp & 0x3F));
   return 4;
}

uint32_t DecodeUTF16(const uint16_t *src, size_t len, size_t *pos)
{
   uint32_t u = src[(*pos)++];
   if (u >= 0xD800 && u <= 0xDBFF)
   {
      if (*pos < len && src[*pos] >= 0xDC00 && src[*pos] <= 0xDFFF)
         return 0x10000 + ((u - 0xD800) << 10) + (src[(*pos)++] - 0xDC00);
      return REPLACEMENT_CHARACTER;
   }
   if (u >= 0xDC00 && u <= 0xDFFF)
      return REPLACEMENT_CHARACTER;
   return u;
}

inline uint32_t SanitizedCodePoint(wchar_t ch)
{
   uint32_t cp = static_cast<uint32_t>(ch);
   return IsValidCodePoint(cp) ? cp : REPLACEMENT_CHARACTER;
}

template <typename Unit> inline void Terminate(Unit *dst, size_t dstLen, size_t written)
{
   if (dstLen > 0)
      dst[written < dstLen ? written : dstLen - 1] = 0;
}

} // namespace

size_t utf8_wchar_len(const char *src, ssize_t srcLen)
{
   size_t len = TextLength(src, srcLen), pos = 0, count = 0;
   auto bytes = reinterpret_cast<const unsigned char *>(src);
   while (pos < len)
   {
      DecodeUTF8(bytes, len, &pos);
      count++;
   }
   return count;
}

size_t utf8_to_wchar(const char *src, ssize_t srcLen, wchar_t *dst, size_t dstLen)
{
   size_t len = TextLength(src, srcLen), pos = 0, written = 0;
   auto bytes = reinterpret_cast<const unsigned char *>(src);
   // One unit is kept for the terminator.
   while (pos < len && written + 1 < dstLen)
      dst[written++] = static_cast<wchar_t>(DecodeUTF8(bytes, len, &pos));
   Terminate(dst, dstLen, written);
   return written;
}

bool IsValidUTF8(const char *src, size_t srcLen)
{
   auto bytes = reinterpret_cast<const unsigned char *>(src);
   size_t pos = 0;
   while (pos < srcLen)
   {
      size_t start = pos;
      // A replacement character the text really holds is the only one
      // decoded from exactly its own three bytes.
      if ((DecodeUTF8(bytes, srcLen, &pos) == REPLACEMENT_CHARACTER) &&
          ((pos - start != 3) || (memcmp(bytes + start, "\xEF\xBF\xBD", 3) != 0)))
         return false;
   }
   return true;
}

size_t wchar_utf8_len(const wchar_t *src, ssize_t srcLen)
{
   size_t len = TextLength(src, srcLen), count = 0;
   char tmp[4];
   for (size_t i = 0; i < len; i++)
      count += EncodeUTF8(SanitizedCodePoint(src[i]), tmp);
   return count;
}

size_t wchar_to_utf8(const wchar_t *src, ssize_t srcLen, char *dst, size_t dstLen)
{
   size_t len = TextLength(src, srcLen), written = 0;
   char tmp[4];
   for (size_t i = 0; i < len; i++)
   {
      size_t n = EncodeUTF8(SanitizedCodePoint(src[i]), tmp);
      if (written + n + 1 > dstLen)
         break; // never split a character
      memcpy(dst + written, tmp, n);
      written += n;
   }
   Terminate(dst, dstLen, written);
   return written;
}

size_t wchar_utf16_len(const wchar_t *src, ssize_t srcLen)
{
   size_t len = TextLength(src, srcLen), count = 0;
   for (size_t i = 0; i < len; i++)
      count += (SanitizedCodePoint(src[i]) >= 0x10000) ? 2 : 1;
   return count;
}

size_t wchar_to_utf16(const wchar_t *src, ssize_t srcLen, uint16_t *dst, size_t dstLen)
{
   size_t len = TextLength(src, srcLen), written = 0;
   for (size_t i = 0; i < len; i++)
   {
      uint32_t cp = SanitizedCodePoint(src[i]);
      if (cp >= 0x10000)
      {
         if (written + 3 > dstLen)
            break;
         cp -= 0x10000;
         dst[written++] = static_cast<uint16_t>(0xD800 + (cp >> 10));
         dst[written++] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
      }
      else
      {
         if (written + 2 > dstLen)
            break;
         dst[written++] = static_cast<uint16_t>(cp);
      }
   }
   Terminate(dst, dstLen, written);
   return written;
}

size_t utf16_wchar_len(const uint16_t *src, ssize_t srcLen)
{
   size_t len = TextLength(src, srcLen), pos = 0, count = 0;
   while (pos < len)
   {
      DecodeUTF16(src, len, &pos);
      count++;
   }
   return count;
}

size_t utf16_to_wchar(const uint16_t *src, ssize_t srcLen, wchar_t *dst, size_t dstLen)
{
   size_t len = TextLength(src, srcLen), pos = 0, written = 0;
   while (pos < len && written + 1 < dstLen)
      dst[written++] = static_cast<wchar_t>(DecodeUTF16(src, len, &pos));
   Terminate(dst, dstLen, written);
   return written;
}

wchar_t *WideStringFromUTF8String(const char *src)
{
   if (src == nullptr)
      return nullptr;
   size_t len = utf8_wchar_len(src, -1) + 1;
   wchar_t *out = MemAllocArrayNoInit<wchar_t>(len);
   utf8_to_wchar(src, -1, out, len);
   return out;
}

char *UTF8StringFromWideString(const wchar_t *src)
{
   if (src == nullptr)
      return nullptr;
   size_t len = wchar_utf8_len(src, -1) + 1;
   char *out = MemAllocArrayNoInit<char>(len);
   wchar_to_utf8(src, -1, out, len);
   return out;
}

wchar_t *MemCopyStringW(const wchar_t *s)
{
   return (s != nullptr) ? static_cast<wchar_t *>(MemCopyBlock(s, (wcslen(s) + 1) * sizeof(wchar_t))) : nullptr;
}

char *MemCopyStringA(const char *s)
{
   return (s != nullptr) ? static_cast<char *>(MemCopyBlock(s, strlen(s) + 1)) : nullptr;
}

std::string WideToUTF8(const wchar_t *text)
{
   if (text == nullptr)
      return std::string();
   std::string out(wchar_utf8_len(text, -1), '\0');
   wchar_to_utf8(text, -1, out.data(), out.size() + 1);
   return out;
}

std::string WideToUTF8Prefix(const wchar_t *text, size_t maxBytes)
{
   std::string out = WideToUTF8(text);
   if (out.size() <= maxBytes)
      return out;
   size_t cut = maxBytes;
   while ((cut > 0) && ((static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80))
      cut--;
   out.resize(cut);
   return out;
}

std::wstring UTF8ToWide(const char *text)
{
   if (text == nullptr)
      return std::wstring();
   std::wstring out(utf8_wchar_len(text, -1), L'\0');
   utf8_to_wchar(text, -1, out.data(), out.size() + 1);
   return out;
}
