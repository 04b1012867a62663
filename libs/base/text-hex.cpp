// Bytes as hexadecimal text, with or without a separator, and hexadecimal text back into bytes.
#include "ovtext.h"

namespace
{
template <typename C> int HexDigitValue(C ch)
{
   if (ch >= '0' && ch <= '9')
      return ch - '0';
   if (ch >= 'A' && ch <= 'F')
      return ch - 'A' + 10;
   if (ch >= 'a' && ch <= 'f')
      return ch - 'a' + 10;
   return -1;
}

// Stores one byte for each pair of digits and returns how many were stored. It stops without an
// error when data is full, at a pair with another character, or at a lone last digit: "1AF" gives
// 0x1A and a count of 1.
template <typename C> size_t DecodeHex(const C *text, BYTE *data, size_t size)
{
   if (text == nullptr)
      return 0;
   size_t count = 0;
   // curr[0] is tested before curr[1], so nothing past the terminator is read.
   for (const C *curr = text; count < size && curr[0] != 0 && curr[1] != 0; curr += 2)
   {
      int high = HexDigitValue(curr[0]);
      int low = HexDigitValue(curr[1]);
      if (high < 0 || low < 0)
         break;
      data[count++] = static_cast<BYTE>((high << 4) | low);
   }
   return count;
}

// The buffer must hold 2 * size + 1 characters, or 3 * size with a separator and at least one
// byte: 0A FF with ':' becomes "0A:FF", five characters and the terminator. With size 0 only the
// terminator is written.
template <typename C> C *EncodeHex(const void *data, size_t size, C *buffer, C separator, const char *digits)
{
   const BYTE *bytes = static_cast<const BYTE *>(data);
   C *out = buffer;
   for (size_t i = 0; i < size; i++)
   {
      if (separator != 0 && i > 0)
         *out++ = separator;
      *out++ = static_cast<C>(digits[bytes[i] >> 4]);
      *out++ = static_cast<C>(digits[bytes[i] & 0x0F]);
   }
   *out = 0;
   return buffer;
}

const char UPPER_DIGITS[] = "0123456789ABCDEF";
const char LOWER_DIGITS[] = "0123456789abcdef";
} // namespace

size_t StrToBinW(const wchar_t *text, BYTE *data, size_t size)
{
   return DecodeHex(text, data, size);
}

size_t StrToBinA(const char *text, BYTE *data, size_t size)
{
   return DecodeHex(text, data, size);
}

wchar_t *BinToStrW(const void *data, size_t size, wchar_t *buffer)
{
   // The character type is spelled out because the literal 0 would otherwise be deduced as int and
   // clash with the buffer's type.
   return EncodeHex<wchar_t>(data, size, buffer, 0, UPPER_DIGITS);
}

char *BinToStrA(const void *data, size_t size, char *buffer)
{
   return EncodeHex<char>(data, size, buffer, 0, UPPER_DIGITS);
}

wchar_t *BinToStrExW(const void *data, size_t size, wchar_t *buffer, wchar_t separator)
{
   return EncodeHex(data, size, buffer, separator, UPPER_DIGITS);
}

char *BinToStrExA(const void *data, size_t size, char *buffer, char separator)
{
   return EncodeHex(data, size, buffer, separator, UPPER_DIGITS);
}

char *BinToStrExAL(const void *data, size_t size, char *buffer, char separator)
{
   return EncodeHex(data, size, buffer, separator, LOWER_DIGITS);
}
