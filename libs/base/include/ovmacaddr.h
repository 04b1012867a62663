// Hardware (MAC) addresses: up to 14 bytes, usually 6, with their text forms.
//
// A MacAddress is a value; an empty one (no bytes, MacAddress::NONE) is what
// a failed parse or lookup gives. "Valid" means at least one non-zero byte,
// so the all-zero address that devices report for "unknown" is not valid.
// Texts use upper-case hexadecimal digits.
#pragma once

#include "ovstring.h"
#include <cstdint>
#include <functional>
#include <type_traits>

#define MAC_ADDR_MAX_LENGTH 14
// Room for the longest text form (decimal dots) of the longest address.
#define MAC_ADDR_MAX_TEXT_LEN 64

enum class MacAddressNotation
{
   FLAT_STRING = 0,              // 001122334455
   COLON_SEPARATED = 1,          // 00:11:22:33:44:55
   BYTEPAIR_COLON_SEPARATED = 2, // 0011:2233:4455
   HYPHEN_SEPARATED = 3,         // 00-11-22-33-44-55
   DOT_SEPARATED = 4,            // 00.11.22.33.44.55
   BYTEPAIR_DOT_SEPARATED = 5,   // 0011.2233.4455
   DECIMAL_DOT_SEPARATED = 6     // 0.17.34.51.68.85
};

class MacAddress
{
   // No padding: hash sets take an address's raw bytes as its key, and a
   // padding byte would make two equal addresses two keys.
   uint8_t m_value[MAC_ADDR_MAX_LENGTH];
   uint16_t m_length;

 public:
   static const MacAddress NONE;

   MacAddress();
   // An all-zero address of the given length (cut to MAC_ADDR_MAX_LENGTH).
   explicit MacAddress(size_t length);
   MacAddress(const uint8_t *value, size_t length);

   const uint8_t *value() const { return m_value; }
   size_t length() const { return m_length; }

   bool isValid() const;
   bool isBroadcast() const;
   bool isMulticast() const;
   bool equals(const MacAddress &other) const;
   bool operator==(const MacAddress &other) const { return equals(other); }
   bool operator!=(const MacAddress &other) const { return !equals(other); }
   uint32_t hash() const;

   String toString(MacAddressNotation notation = MacAddressNotation::COLON_SEPARATED) const;
   // buffer holds at least MAC_ADDR_MAX_TEXT_LEN characters.
   wchar_t *toStringW(wchar_t *buffer, MacAddressNotation notation = MacAddressNotation::COLON_SEPARATED) const;
   char *toStringA(char *buffer, MacAddressNotation notation = MacAddressNotation::COLON_SEPARATED) const;

   // Reads the colon, hyphen and dot forms (one or two digits per byte, or
   // four per byte pair with colons or dots) and plain hexadecimal digits.
   // Unless partial is set, fewer than 6 bytes is a failure. Failure gives NONE.
   static MacAddress parse(const char *text, bool partial = false);
   static MacAddress parse(const wchar_t *text, bool partial = false);
};

static_assert(std::has_unique_object_representations_v<MacAddress>, "equal addresses have equal raw bytes");

namespace std
{
template <> struct hash<MacAddress>
{
   size_t operator()(const MacAddress &a) const { return a.hash(); }
};
} // namespace std

// The 6 bytes as colon-separated text; buffer holds at least 18 characters.
wchar_t *MACToStr(const uint8_t *mac, wchar_t *buffer);
