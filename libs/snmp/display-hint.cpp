// DISPLAY-HINT formatting of textual conventions (RFC 2579, section 3.1).
//
// Octet-string hints are a list of format parts, each: an optional '*'
// (the next value octet is a repeat count), an octet length in decimal, a
// format ('x', 'd', 'o', 'a' or 't'), an optional separator and, after a
// '*', an optional terminator. The last format part is reused until the
// value is consumed. Hexadecimal fields are zero-padded to two digits per
// octet so that addresses read as they are usually written.
#include "ovsnmp-mib.h"
#include "ovunicode.h"
#include <vector>
#include <wctype.h>

namespace
{
struct OctetSpec
{
   bool repeat;
   uint32_t length;
   wchar_t format;
   wchar_t separator;  // 0 for none
   wchar_t terminator; // 0 for none
};

bool IsSpecStart(wchar_t ch)
{
   return ch == L'*' || iswdigit(ch);
}

bool ParseOctetHint(const wchar_t *hint, std::vector<OctetSpec> *specs)
{
   const wchar_t *p = hint;
   while (*p != 0)
   {
      OctetSpec spec = {};
      if (*p == L'*')
      {
         spec.repeat = true;
         p++;
      }
      if (!iswdigit(*p))
         return false;
      uint64_t length = 0;
      while (iswdigit(*p))
      {
         length = length * 10 + static_cast<uint64_t>(*p - L'0');
         if (length > 0xFFFFFFFF)
            return false;
         p++;
      }
      // Without a repeat count a zero length would never consume the value.
      if (length == 0 && !spec.repeat)
         return false;
      spec.length = static_cast<uint32_t>(length);
      if (*p != L'x' && *p != L'd' && *p != L'o' && *p != L'a' && *p != L't')
         return false;
      spec.format = *p++;
      if (*p != 0 && !IsSpecStart(*p))
         spec.separator = *p++;
      if (spec.repeat && *p != 0 && !IsSpecStart(*p))
         spec.terminator = *p++;
      specs->push_back(spec);
   }
   return !specs->empty();
}

void AppendNumber(uint64_t value, wchar_t format, uint32_t octets, StringBuffer *output)
{
   switch (format)
   {
      case L'x':
         output->appendFormattedString(L"%0*llx", static_cast<int>(octets * 2), static_cast<unsigned long long>(value));
         break;
      case L'o':
         output->appendFormattedString(L"%llo", static_cast<unsigned long long>(value));
         break;
      default:
         output->appendFormattedString(L"%llu", static_cast<unsigned long long>(value));
         break;
   }
}

// One application of a format part to the next octets of the value.
void AppendField(const OctetSpec &spec, const uint8_t *data, size_t size, StringBuffer *output)
{
   if (spec.format == L'a')
   {
      for (size_t i = 0; i < size; i++)
         output->append(static_cast<wchar_t>(data[i]));
   }
   else if (spec.format == L't')
   {
      output->appendUtf8String(reinterpret_cast<const char *>(data), static_cast<ssize_t>(size));
   }
   else
   {
      // Fields wider than 8 octets cannot be one number; show each group of
      // up to 8 octets in turn instead of losing the high ones.
      while (size > 0)
      {
         size_t chunk = size > 8 ? 8 : size;
         uint64_t value = 0;
         for (size_t i = 0; i < chunk; i++)
            value = (value << 8) | data[i];
         AppendNumber(value, spec.format, static_cast<uint32_t>(chunk), output);
         data += chunk;
         size -= chunk;
      }
   }
}
} // namespace

bool SnmpFormatOctetStringWithDisplayHint(const wchar_t *hint, const uint8_t *value, size_t length, StringBuffer *output)
{
   std::vector<OctetSpec> specs;
   if (hint == nullptr || !ParseOctetHint(hint, &specs))
      return false;

   StringBuffer text;
   size_t offset = 0;
   size_t specIndex = 0;
   while (offset < length)
   {
      const OctetSpec &spec = specs[specIndex];
      if (specIndex + 1 < specs.size())
         specIndex++;

      uint32_t repeats = 1;
      if (spec.repeat)
         repeats = value[offset++];
      for (uint32_t r = 0; r < repeats && offset < length; r++)
      {
         size_t size = spec.length;
         if (size > length - offset)
            size = length - offset;
         AppendField(spec, value + offset, size, &text);
         offset += size;
         bool lastRepeat = (r + 1 == repeats);
         if (spec.repeat && lastRepeat && spec.terminator != 0)
         {
            if (offset < length)
               text.append(spec.terminator);
         }
         else if (spec.separator != 0 && offset < length)
         {
            text.append(spec.separator);
         }
         if (size == 0)
            break;
      }
   }
   output->append(text);
   return true;
}

static bool ParseIntegerHint(const wchar_t *hint, wchar_t *format, uint32_t *decimals)
{
   *decimals = 0;
   *format = hint[0];
   if (*format != L'd' && *format != L'x' && *format != L'o' && *format != L'b')
      return false;
   if (hint[1] == 0)
      return true;
   if (*format != L'd' || hint[1] != L'-' || !iswdigit(hint[2]))
      return false;
   uint32_t n = 0;
   for (const wchar_t *p = hint + 2; *p != 0; p++)
   {
      if (!iswdigit(*p))
         return false;
      n = n * 10 + static_cast<uint32_t>(*p - L'0');
      if (n > 64)
         return false;
   }
   *decimals = n;
   return true;
}

static void AppendBinary(uint64_t magnitude, StringBuffer *output)
{
   wchar_t digits[65];
   int position = 64;
   digits[position] = 0;
   do
   {
      digits[--position] = (magnitude & 1) ? L'1' : L'0';
      magnitude >>= 1;
   } while (magnitude != 0);
   output->append(&digits[position]);
}

static void AppendDecimalWithPoint(uint64_t magnitude, uint32_t decimals, StringBuffer *output)
{
   wchar_t digits[32];
   swprintf(digits, 32, L"%llu", static_cast<unsigned long long>(magnitude));
   size_t count = wcslen(digits);
   if (count <= decimals)
   {
      output->append(L"0.");
      for (size_t i = count; i < decimals; i++)
         output->append(L'0');
      output->append(digits);
      return;
   }
   output->append(digits, count - decimals);
   output->append(L'.');
   output->append(digits + count - decimals);
}

bool SnmpFormatIntegerWithDisplayHint(const wchar_t *hint, int64_t value, StringBuffer *output)
{
   wchar_t format;
   uint32_t decimals;
   if (hint == nullptr || !ParseIntegerHint(hint, &format, &decimals))
      return false;

   uint64_t magnitude = (value < 0) ? (0 - static_cast<uint64_t>(value)) : static_cast<uint64_t>(value);
   if (value < 0)
      output->append(L'-');
   switch (format)
   {
      case L'x':
         output->appendFormattedString(L"%llx", static_cast<unsigned long long>(magnitude));
         break;
      case L'o':
         output->appendFormattedString(L"%llo", static_cast<unsigned long long>(magnitude));
         break;
      case L'b':
         AppendBinary(magnitude, output);
         break;
      default:
         if (decimals > 0)
            AppendDecimalWithPoint(magnitude, decimals, output);
         else
            output->appendFormattedString(L"%llu", static_cast<unsigned long long>(magnitude));
         break;
   }
   return true;
}
