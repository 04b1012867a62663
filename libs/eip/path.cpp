// Attribute paths: the text form the server's items name them by, and the
// logical segments a request carries.
#include "eipclient.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>

// One number of the text, decimal or "0x" hexadecimal, ending at end.
static bool ParsePathNumber(const wchar_t *text, const wchar_t **end, uint32_t maxValue, uint32_t *value)
{
   int base = 10;
   if ((text[0] == L'0') && ((text[1] == L'x') || (text[1] == L'X')))
   {
      base = 16;
      text += 2;
   }
   if (!iswxdigit(*text) || ((base == 10) && !iswdigit(*text)))
      return false;
   wchar_t *stop;
   errno = 0;
   unsigned long long n = wcstoull(text, &stop, base);
   if ((errno != 0) || (n > maxValue))
      return false;
   *value = static_cast<uint32_t>(n);
   *end = stop;
   return true;
}

bool CIP_ParseSymbolicPathW(const wchar_t *symbolicPath, uint32_t *classId, uint32_t *instance, uint32_t *attribute)
{
   uint32_t c, i, a;
   const wchar_t *p = symbolicPath;
   if (!ParsePathNumber(p, &p, 0xFFFF, &c) || (*p++ != L'.'))
      return false;
   if (!ParsePathNumber(p, &p, 0xFFFFFFFF, &i) || (*p++ != L'.'))
      return false;
   if (!ParsePathNumber(p, &p, 0xFFFF, &a) || (*p != 0))
      return false;
   *classId = c;
   *instance = i;
   *attribute = a;
   return true;
}

// A logical segment: type in bits 2-4, format (8, 16 or 32 bits) in bits
// 0-1; the wider formats put a pad byte before the value.
static void EncodeLogicalSegment(uint8_t type, uint32_t value, CIP_EPATH *path)
{
   uint8_t *out = path->value + path->size;
   if (value <= 0xFF)
   {
      out[0] = 0x20 | type;
      out[1] = static_cast<uint8_t>(value);
      path->size += 2;
   }
   else if (value <= 0xFFFF)
   {
      out[0] = 0x21 | type;
      out[1] = 0;
      out[2] = static_cast<uint8_t>(value);
      out[3] = static_cast<uint8_t>(value >> 8);
      path->size += 4;
   }
   else
   {
      out[0] = 0x22 | type;
      out[1] = 0;
      for (int b = 0; b < 4; b++)
         out[2 + b] = static_cast<uint8_t>(value >> (8 * b));
      path->size += 6;
   }
}

void CIP_EncodeAttributePath(uint32_t classId, uint32_t instance, uint32_t attribute, CIP_EPATH *path)
{
   path->size = 0;
   EncodeLogicalSegment(0x00, classId, path);
   EncodeLogicalSegment(0x04, instance, path);
   EncodeLogicalSegment(0x10, attribute, path);
}
