// Whether an address is usable as a unicast address of a node: no unspecified, loopback,
// multicast or link-local address.
#include "ovcore-objects-usable-address.h"

#include <cstring>

bool IsUsableUnicastAddress(const InetAddress &address)
{
   if (address.getFamily() == AF_INET)
   {
      uint32_t a = address.getAddressV4();
      return a != 0 && (a >> 24) != 127 && a < 0xE0000000 && !InetAddress::IPV4_LINK_LOCAL.contains(address);
   }
   if (address.getFamily() == AF_INET6)
   {
      static const uint8_t unspecified[16] = {};
      static const uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
      const uint8_t *bytes = address.getAddressV6();
      return memcmp(bytes, unspecified, 16) != 0 && memcmp(bytes, loopback, 16) != 0 && bytes[0] != 0xFF &&
             !InetAddress::IPV6_LINK_LOCAL.contains(address);
   }
   return false;
}
