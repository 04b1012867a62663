// Hardware addresses: classification, text forms and parsing.
#include "ovmacaddr.h"
#include <algorithm>
#include <cstdio>

const MacAddress MacAddress::NONE;

MacAddress::MacAddress() : m_length(0)
{
   memset(m_value, 0, sizeof(m_value));
}

MacAddress::MacAddress(size_t length) : MacAddress()
{
   m_length = static_cast<uint16_t>(std::min(length, static_cast<size_t>(MAC_ADDR_MAX_LENGTH)));
}

MacAddress::MacAddress(const uint8_t *value, size_t length) : MacAddress(length)
{
   memcpy(m_value, value, m_length);
}

bool MacAddress::isValid() const
{
   return std::any_of(m_value, m_value + m_length, [](uint8_t b) { return b != 0; });
}

bool MacAddress::isBroadcast() const
{
   return (m_length > 0) && std::all_of(m_value, m_value + m_length, [](uint8_t b) { return b == 0xFF; });
}

bool MacAddress::isMulticast() const
{
   return (m_length == 6) && ((m_value[0] & 0x01) != 0) && !isBroadcast();
}

bool MacAddress::equals(const MacAddress &other) const
{
   return (m_length == other.m_length) && (memcmp(m_value, other.m_value, m_length) == 0);
}

uint32_t MacAddress::hash() const
{
   uint32_t h = 2166136261u; // FNV-1a
   for (size_t i = 0; i < m_length; i++)
      h = (h ^ m_value[i]) * 16777619u;
   return h;
}

char *MacAddress::toStringA(char *buffer, MacAddressNotation notation) const
{
   static const char hex[] = "0123456789ABCDEF";
   char separator = 0;
   bool pairs = false;
   switch (notation)
   {
   case MacAddressNotation::FLAT_STRING:
      break;
   case MacAddressNotation::COLON_SEPARATED:
      separator = ':';
      break;
   case MacAddressNotation::BYTEPAIR_COLON_SEPARATED:
      separator = ':';
      pairs = true;
      break;
   case MacAddressNotation::HYPHEN_SEPARATED:
      separator = '-';
      break;
   case MacAddressNotation::DOT_SEPARATED:
      separator = '.';
      break;
   case MacAddressNotation::BYTEPAIR_DOT_SEPARATED:
      separator = '.';
      pairs = true;
      break;
   case MacAddressNotation::DECIMAL_DOT_SEPARATED:
      separator = '.';
      break;
   }

   char *p = buffer;
   for (size_t i = 0; i < m_length; i++)
   {
      bool groupStart = pairs ? (i % 2 == 0) : true;
      if ((i > 0) && groupStart && (separator != 0))
         *p++ = separator;
      if (notation == MacAddressNotation::DECIMAL_DOT_SEPARATED)
      {
         p += snprintf(p, 4, "%u", m_value[i]);
         continue;
      }
      *p++ = hex[m_value[i] >> 4];
      *p++ = hex[m_value[i] & 0x0F];
   }
   *p = 0;
   return buffer;
}

wchar_t *MacAddress::toStringW(wchar_t *buffer, MacAddressNotation notation) const
{
   char narrow[MAC_ADDR_MAX_TEXT_LEN];
   toStringA(narrow, notation);
   size_t i = 0;
   for (; narrow[i] != 0; i++)
      buffer[i] = static_cast<wchar_t>(narrow[i]);
   buffer[i] = 0;
   return buffer;
}

String MacAddress::toString(MacAddressNotation notation) const
{
   wchar_t buffer[MAC_ADDR_MAX_TEXT_LEN];
   return String(toStringW(buffer, notation));
}

static int HexValue(char c)
{
   if ((c >= '0') && (c <= '9'))
      return c - '0';
   if ((c >= 'a') && (c <= 'f'))
      return c - 'a' + 10;
   if ((c >= 'A') && (c <= 'F'))
      return c - 'A' + 10;
   return -1;
}

// Appends the value of a run of hexadecimal digits as bytes, big-endian.
// A run of one or two digits is one byte; four digits are two bytes.
static bool AppendGroup(const char *digits, size_t count, bool allowPairs, uint8_t *out, size_t *length)
{
   size_t bytes = (count <= 2) ? 1 : ((allowPairs && (count == 4)) ? 2 : 0);
   if ((count == 0) || (bytes == 0) || (*length + bytes > MAC_ADDR_MAX_LENGTH))
      return false;
   uint32_t value = 0;
   for (size_t i = 0; i < count; i++)
   {
      int v = HexValue(digits[i]);
      if (v < 0)
         return false;
      value = (value << 4) | static_cast<uint32_t>(v);
   }
   if (bytes == 2)
      out[(*length)++] = static_cast<uint8_t>(value >> 8);
   out[(*length)++] = static_cast<uint8_t>(value);
   return true;
}

static bool ParsePlainHex(const char *text, uint8_t *out, size_t *length)
{
   size_t count = strlen(text);
   if ((count % 2 != 0) || (count / 2 > MAC_ADDR_MAX_LENGTH))
      return false;
   for (size_t i = 0; i < count; i += 2)
      if (!AppendGroup(&text[i], 2, false, out, length))
         return false;
   return true;
}

// Groups split by one separator; byte-pair groups (four digits) may not be
// mixed with byte groups, and hyphens never separate byte pairs.
static bool ParseSeparated(const char *text, char separator, uint8_t *out, size_t *length)
{
   bool allowPairs = (separator != '-');
   size_t firstGroupLen = 0;
   const char *groupStart = text;
   for (const char *p = text;; p++)
   {
      if ((*p != separator) && (*p != 0))
         continue;
      size_t count = static_cast<size_t>(p - groupStart);
      if (firstGroupLen == 0)
         firstGroupLen = count;
      if (((count == 4) != (firstGroupLen == 4)) || !AppendGroup(groupStart, count, allowPairs, out, length))
         return false;
      if (*p == 0)
         return true;
      groupStart = p + 1;
   }
}

MacAddress MacAddress::parse(const char *text, bool partial)
{
   if ((text == nullptr) || (*text == 0))
      return NONE;

   char separator = 0;
   for (const char *p = text; (*p != 0) && (separator == 0); p++)
      if ((*p == ':') || (*p == '-') || (*p == '.'))
         separator = *p;
   for (const char *p = text; *p != 0; p++)
      if ((*p != separator) && (HexValue(*p) < 0))
         return NONE;

   uint8_t bytes[MAC_ADDR_MAX_LENGTH];
   size_t length = 0;
   bool ok = (separator == 0) ? ParsePlainHex(text, bytes, &length) : ParseSeparated(text, separator, bytes, &length);
   if (!ok || (!partial && (length < 6)))
      return NONE;
   return MacAddress(bytes, length);
}

MacAddress MacAddress::parse(const wchar_t *text, bool partial)
{
   if (text == nullptr)
      return NONE;
   char narrow[MAC_ADDR_MAX_TEXT_LEN];
   size_t i = 0;
   for (; text[i] != 0; i++)
   {
      if ((text[i] > 0x7F) || (i + 1 >= sizeof(narrow)))
         return NONE;
      narrow[i] = static_cast<char>(text[i]);
   }
   narrow[i] = 0;
   return parse(narrow, partial);
}

wchar_t *MACToStr(const uint8_t *mac, wchar_t *buffer)
{
   return MacAddress(mac, 6).toStringW(buffer, MacAddressNotation::COLON_SEPARATED);
}
