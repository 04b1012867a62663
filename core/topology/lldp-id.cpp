// The text identity of an LLDP chassis or port, the same for a MAC address given as bytes,
// padded bytes or text.
#include "ovcore-topology-lldp.h"

#include <algorithm>
#include <cctype>
#include <vector>

#define LLDP_ID_MAX_BYTES 120
#define LLDP_SUBTYPE_MAC_ADDRESS 4

static int HexValue(uint8_t digit)
{
   return isdigit(digit) ? (digit - '0') : (digit - 'A' + 10);
}

// Devices that report their MAC chassis ID as text ("00:1A:2B:...",
// "001A2B...") name the same chassis as those sending the six bytes; false
// when the text is anything else.
static bool ParseMacAddressText(const uint8_t *text, size_t length, std::vector<uint8_t> *bytes)
{
   bool hasSeparator = false;
   uint8_t separator = 0;
   size_t i = 0;
   while ((i < length) && (bytes->size() < 64))
   {
      if (i + 1 >= length)
         return false;
      uint8_t high = static_cast<uint8_t>(toupper(text[i]));
      uint8_t low = static_cast<uint8_t>(toupper(text[i + 1]));
      if (!isxdigit(high) || !isxdigit(low))
         return false;
      bytes->push_back(static_cast<uint8_t>(HexValue(high) * 16 + HexValue(low)));
      i += 2;
      if (i >= length)
         break;
      if (isxdigit(text[i]))
      {
         if (hasSeparator)
            return false;
         continue;
      }
      if (i == 2)
      {
         hasSeparator = true;
         separator = text[i];
      }
      if (!hasSeparator || (text[i] != separator))
         return false;
      i++;
   }
   return true;
}

// A MAC address padded with zero bytes is the plain six-byte address.
static size_t MacAddressLength(const uint8_t *id, size_t length)
{
   if ((length <= 6) || std::all_of(id + 6, id + length, [](uint8_t b) { return b == 0; }))
      return std::min<size_t>(length, 6);
   return length;
}

String BuildLLDPId(int subtype, const uint8_t *id, size_t length)
{
   length = std::min<size_t>(length, LLDP_ID_MAX_BYTES);
   StringBuffer text;
   text.appendFormattedString(L"%d@", subtype);
   if (subtype == LLDP_SUBTYPE_MAC_ADDRESS)
   {
      std::vector<uint8_t> parsed;
      if ((length >= 12) && (length <= 18) && ParseMacAddressText(id, length, &parsed))
         text.appendAsHexString(parsed.data(), parsed.size());
      else
         text.appendAsHexString(id, MacAddressLength(id, length));
   }
   else
   {
      text.appendAsHexString(id, length);
   }
   return text;
}
