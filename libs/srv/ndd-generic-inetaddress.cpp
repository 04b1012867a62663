// Addresses written into an object id's index as an InetAddress convention: IPv4, IPv6 and
// their zoned forms, with an optional prefix length, and how far an unreadable entry reaches.
#include "ndd-generic.h"

#include <ovsrvndd.h>

#include <algorithm>
#include <climits>

namespace
{
// How an InetAddress textual convention lies in an OID index: the type
// element, then (except for a bare IPv4 address) the length element, then
// one element per byte, of which the first addressBytes are the address.
struct AddressShape
{
   size_t headerLength; // type, and the length element when present
   size_t entryBytes;   // bytes the length element announces
   size_t addressBytes; // bytes that make the address (a zone index follows)
};

bool ShapeOf(const uint32_t *oid, AddressShape *shape)
{
   switch (oid[0])
   {
   case 1:
      *shape = (oid[1] == 4) ? AddressShape{2, 4, 4} : AddressShape{1, 4, 4};
      return true;
   case 2:
      *shape = {2, 16, 16};
      return oid[1] == 16;
   case 3:
      *shape = {2, 8, 4};
      return oid[1] == 8;
   case 4:
      *shape = {2, 20, 16};
      return oid[1] == 20;
   default:
      return false;
   }
}

} // namespace

InetAddress InetAddressFromOID(const uint32_t *oid, size_t length, bool withPrefixLength, int *consumed)
{
   int prefixElements = withPrefixLength ? 1 : 0;
   int unused;
   if (consumed == nullptr)
      consumed = &unused;
   if (length < 2)
   {
      *consumed = 0;
      return InetAddress();
   }

   AddressShape shape;
   if (!ShapeOf(oid, &shape))
   {
      // The length element says how far the entry reaches, even when we cannot read it.
      *consumed = static_cast<int>(std::min<uint32_t>(oid[1], INT_MAX - 3)) + 2 + prefixElements;
      return InetAddress();
   }

   size_t entryLength = shape.headerLength + shape.entryBytes;
   *consumed = static_cast<int>(entryLength) + prefixElements;
   if (length < entryLength + prefixElements)
      return InetAddress();

   InetAddress address = InetAddressFromElements(oid + shape.headerLength, shape.addressBytes, shape.addressBytes);
   if (withPrefixLength)
      address.setMaskBits(static_cast<int>(std::min<uint32_t>(oid[entryLength], address.getMaxMaskBits())));
   return address;
}
