// IP addresses with a mask length, for IPv4 and IPv6 alike, and lists of them.
//
// An InetAddress is a value: the family (AF_UNSPEC, AF_INET or AF_INET6), the
// address bytes and a mask length in bits (0 up to 32 or 128). An address of
// family AF_UNSPEC is "invalid" and is what every failed parse or lookup
// gives. Equality and ordering look at family and address only, never at the
// mask, so a host address and the same address with a prefix compare equal;
// subnet tests (contains, sameSubnet, getSubnetAddress) use the mask.
//
// Values are immutable apart from setMaskBits and safe to share between
// threads for reading. InetAddressList is not thread-safe: owners lock.
#pragma once

#include "ovarray.h"
#include "ovstring.h"
#include <netinet/in.h>
#include <sys/socket.h>

typedef struct json_t json_t;
class OVCPMessage;

// Room for the text form of either family, with the terminator.
#define MAX_IP_ADDR_TEXT_LEN 64

// Size of the key buildHashKey writes.
#define INET_ADDRESS_HASH_KEY_SIZE 18

// Enough storage for a sockaddr of either family.
union SockAddrBuffer
{
   struct sockaddr sa;
   struct sockaddr_in sa4;
   struct sockaddr_in6 sa6;
};

class InetAddress
{
   int16_t m_family;
   int16_t m_maskBits;
   union
   {
      uint32_t v4; // host byte order
      uint8_t v6[16];
   } m_addr;

 public:
   static const InetAddress INVALID;
   static const InetAddress LOOPBACK;        // 127.0.0.1
   static const InetAddress IPV4_LINK_LOCAL; // 169.254.0.0/16
   static const InetAddress IPV6_LINK_LOCAL; // fe80::/10

   InetAddress();
   explicit InetAddress(uint32_t addressV4, int maskBits = 32); // host byte order
   explicit InetAddress(const uint8_t *addressV6, int maskBits = 128);

   int getFamily() const { return m_family; }
   bool isValid() const { return m_family != AF_UNSPEC; }
   uint32_t getAddressV4() const { return (m_family == AF_INET) ? m_addr.v4 : 0; }
   const uint8_t *getAddressV6() const { return m_addr.v6; } // meaningful for IPv6 only
   int getMaskBits() const { return m_maskBits; }
   int getHostBits() const { return getMaxMaskBits() - m_maskBits; }
   int getMaxMaskBits() const { return (m_family == AF_INET) ? 32 : 128; }
   // Clamped to 0 .. the family's width.
   void setMaskBits(int bits);

   bool isAnyLocal() const;
   bool isLoopback() const;
   bool isMulticast() const;
   bool isBroadcast() const;
   bool isLinkLocal() const;
   // 0.0.0.0/8 and 240.0.0.0/4 for IPv4; the unspecified address :: for IPv6.
   bool isReserved() const;
   // A valid address of neither zero, loopback, multicast, broadcast nor link-local kind.
   bool isValidUnicast() const;
   // IPv4 only: all host bits set under the given mask, which needs at least two host bits.
   bool isSubnetBroadcast(int maskBits) const;

   // The network address under this address's mask, with the same mask.
   InetAddress getSubnetAddress() const;
   // The IPv4 broadcast address of this address's subnet; invalid for IPv6.
   InetAddress getSubnetBroadcast() const;
   // True when the other address (or network, with its own mask) lies within this subnet.
   bool contains(const InetAddress &address) const;
   // True when the other address falls into this address's subnet under this address's mask.
   bool sameSubnet(const InetAddress &address) const;
   // True when from <= this <= to and all three are of one family.
   bool inRange(const InetAddress &from, const InetAddress &to) const;

   bool equals(const InetAddress &address) const;
   // Orders by family, then address bytes as unsigned numbers.
   int compareTo(const InetAddress &address) const;
   bool operator==(const InetAddress &a) const { return equals(a); }
   bool operator!=(const InetAddress &a) const { return !equals(a); }
   bool operator<(const InetAddress &a) const { return compareTo(a) < 0; }
   // Equal addresses give equal keys; IPv4 and IPv6 keys never collide.
   void buildHashKey(uint8_t *key) const;
   uint32_t hash() const;

   // Address only, without the mask; empty for an invalid address.
   String toString() const;
   // buffer holds at least MAX_IP_ADDR_TEXT_LEN characters.
   wchar_t *toString(wchar_t *buffer) const;
   char *toStringA(char *buffer) const;
   // {"family": "inet"|"inet6"|"unspec", "address": text, "prefixLength": bits}; caller owns it.
   json_t *toJson() const;

   // Null for an invalid address (or a family the port cannot be attached to).
   struct sockaddr *fillSockAddr(SockAddrBuffer *buffer, uint16_t port = 0) const;
   static InetAddress createFromSockaddr(const struct sockaddr *sa);

   // Reverse lookup through the system resolver; null when the name is not found.
   wchar_t *getHostByAddr(wchar_t *buffer, size_t size) const;

   // Literal IPv4 dotted quad or IPv6 text; anything else gives an invalid address.
   static InetAddress parse(const wchar_t *text);
   static InetAddress parse(const char *text);
   // A literal address, or a host name looked up through the system resolver.
   // AF_UNSPEC takes the resolver's first answer of either family; a literal
   // of another family than the one asked for gives an invalid address.
   static InetAddress resolveHostName(const wchar_t *hostName, int family = AF_UNSPEC);
   static InetAddress resolveHostName(const char *hostName, int family = AF_UNSPEC);
};

// The local computer's name, fully qualified through the resolver when fqdn
// is set (the plain name when the resolver knows no better). Null on failure.
wchar_t *GetLocalHostName(wchar_t *buffer, size_t size, bool fqdn);

namespace std
{
template <> struct hash<InetAddress>
{
   size_t operator()(const InetAddress &a) const { return a.hash(); }
};
} // namespace std

class InetAddressList
{
   StructArray<InetAddress> m_list;

 public:
   InetAddressList() = default;

   int size() const { return m_list.size(); }
   bool isEmpty() const { return m_list.size() == 0; }
   // Invalid address for an index out of range.
   const InetAddress &get(int index) const;

   // Ignores an address already in the list (equality ignores the mask).
   void add(const InetAddress &address);
   void add(const InetAddressList &addresses);
   // Gives an equal address in the list the mask of the one passed in.
   void replace(const InetAddress &address);
   void remove(const InetAddress &address);
   void clear() { m_list.clear(); }

   int indexOf(const InetAddress &address) const;
   bool hasAddress(const InetAddress &address) const { return indexOf(address) != -1; }
   // The list's address in whose subnet (by its own mask) the given address lies.
   const InetAddress &findSameSubnetAddress(const InetAddress &address) const;
   const InetAddress &getFirstUnicastAddress() const;
   // True for a non-empty list of loopback addresses only.
   bool isLoopbackOnly() const;

   // Array of InetAddress::toJson objects; caller owns it.
   json_t *toJson() const;
   // Message form: address i as an address field at baseId + i, the number
   // of addresses as an int32 in countId.
   void fillMessage(OVCPMessage *msg, uint32_t baseId, uint32_t countId) const;
};
