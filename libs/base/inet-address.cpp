// IP address values: construction, classification and subnet arithmetic.
#include "ovinetaddr.h"
#include <arpa/inet.h>

// Represents one IPv4 or IPv6 address with its mask length and answers questions about it by bit
// arithmetic. IPv4 is a number in host byte order, so ranges and masks apply directly; it is
// converted when it becomes a socket address or a hash key. IPv6 is 16 bytes in network order,
// masked byte by byte. Comparison and hashing ignore the mask, while the subnet methods depend on
// it.
static const uint8_t s_loopbackV6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
static const uint8_t s_linkLocalV6[16] = {0xFE, 0x80};

const InetAddress InetAddress::INVALID;
const InetAddress InetAddress::LOOPBACK(0x7F000001);
const InetAddress InetAddress::IPV4_LINK_LOCAL(0xA9FE0000, 16);
const InetAddress InetAddress::IPV6_LINK_LOCAL(s_linkLocalV6, 10);

InetAddress::InetAddress() : m_family(AF_UNSPEC), m_maskBits(0)
{
   memset(m_addr.v6, 0, sizeof(m_addr.v6));
}

InetAddress::InetAddress(uint32_t addressV4, int maskBits) : InetAddress()
{
   m_family = AF_INET;
   m_addr.v4 = addressV4;
   setMaskBits(maskBits);
}

InetAddress::InetAddress(const uint8_t *addressV6, int maskBits) : InetAddress()
{
   m_family = AF_INET6;
   memcpy(m_addr.v6, addressV6, 16);
   setMaskBits(maskBits);
}

void InetAddress::setMaskBits(int bits)
{
   // Lengths out of range are cut, not refused: -1 becomes 0, one too long becomes the most the
   // family allows, and an address that is not valid keeps 0.
   m_maskBits = static_cast<int16_t>(std::clamp(bits, 0, isValid() ? getMaxMaskBits() : 0));
}

static bool AllZero(const uint8_t *bytes, size_t count)
{
   for (size_t i = 0; i < count; i++)
      if (bytes[i] != 0)
         return false;
   return true;
}

bool InetAddress::isAnyLocal() const
{
   return (m_family == AF_INET) ? (m_addr.v4 == 0) : AllZero(m_addr.v6, 16);
}

bool InetAddress::isLoopback() const
{
   if (m_family == AF_INET)
      return (m_addr.v4 & 0xFF000000) == 0x7F000000;
   return (m_family == AF_INET6) && (memcmp(m_addr.v6, s_loopbackV6, 16) == 0);
}

bool InetAddress::isMulticast() const
{
   if (m_family == AF_INET)
      return (m_addr.v4 >= 0xE0000000) && (m_addr.v4 != 0xFFFFFFFF);
   return (m_family == AF_INET6) && (m_addr.v6[0] == 0xFF);
}

bool InetAddress::isBroadcast() const
{
   return (m_family == AF_INET) && (m_addr.v4 == 0xFFFFFFFF);
}

// Tested directly rather than through the range constants, so that it also
// works during other components' static initialisation.
bool InetAddress::isLinkLocal() const
{
   if (m_family == AF_INET)
      return (m_addr.v4 & 0xFFFF0000) == 0xA9FE0000;
   return (m_family == AF_INET6) && (m_addr.v6[0] == 0xFE) && ((m_addr.v6[1] & 0xC0) == 0x80);
}

bool InetAddress::isReserved() const
{
   if (m_family == AF_INET)
      return ((m_addr.v4 & 0xFF000000) == 0) || ((m_addr.v4 & 0xF0000000) == 0xF0000000);
   return (m_family == AF_INET6) && AllZero(m_addr.v6, 16);
}

bool InetAddress::isValidUnicast() const
{
   // The comparison with 0xE0000000 drops multicast, the reserved range above it and the broadcast
   // address at once.
   if (m_family == AF_INET)
      return (m_addr.v4 != 0) && !isLoopback() && (m_addr.v4 < 0xE0000000) && !isLinkLocal();
   if (m_family == AF_INET6)
      return !isAnyLocal() && !isLoopback() && !isMulticast() && !isLinkLocal();
   return false;
}

bool InetAddress::isSubnetBroadcast(int maskBits) const
{
   if ((m_family != AF_INET) || (maskBits < 0) || (maskBits > 30))
      return false;
   uint32_t hostMask = 0xFFFFFFFF >> maskBits;
   return (m_addr.v4 & hostMask) == hostMask;
}

static uint32_t MaskV4(int bits)
{
   // Shifting a 32-bit value by 32 is undefined, hence the case for 0; 24 gives 0xFFFFFF00.
   return (bits == 0) ? 0 : (0xFFFFFFFF << (32 - bits));
}

// Keeps the leading bits of a 16-byte address and clears the rest.
static void ApplyMaskV6(uint8_t *address, int bits)
{
   // bits counts what is left to keep at each byte. With 20, bytes 0 and 1 stay, byte 2 has 4 left
   // and is masked with 0xF0, and from byte 3 on the count is negative and the bytes become 0.
   for (int i = 0; i < 16; i++, bits -= 8)
   {
      if (bits >= 8)
         continue;
      address[i] &= (bits <= 0) ? 0 : static_cast<uint8_t>(0xFF << (8 - bits));
   }
}

static bool SameNetworkV6(const uint8_t *a, const uint8_t *b, int bits)
{
   uint8_t ma[16], mb[16];
   memcpy(ma, a, 16);
   memcpy(mb, b, 16);
   ApplyMaskV6(ma, bits);
   ApplyMaskV6(mb, bits);
   return memcmp(ma, mb, 16) == 0;
}

InetAddress InetAddress::getSubnetAddress() const
{
   InetAddress subnet(*this);
   if (m_family == AF_INET)
      subnet.m_addr.v4 &= MaskV4(m_maskBits);
   else if (m_family == AF_INET6)
      ApplyMaskV6(subnet.m_addr.v6, m_maskBits);
   return subnet;
}

InetAddress InetAddress::getSubnetBroadcast() const
{
   if (m_family != AF_INET)
      return INVALID;
   return InetAddress(m_addr.v4 | ~MaskV4(m_maskBits), m_maskBits);
}

bool InetAddress::sameSubnet(const InetAddress &address) const
{
   if ((m_family != address.m_family) || !isValid())
      return false;
   if (m_family == AF_INET)
      return ((m_addr.v4 ^ address.m_addr.v4) & MaskV4(m_maskBits)) == 0;
   return SameNetworkV6(m_addr.v6, address.m_addr.v6, m_maskBits);
}

bool InetAddress::contains(const InetAddress &address) const
{
   return (address.m_maskBits >= m_maskBits) && sameSubnet(address);
}

bool InetAddress::inRange(const InetAddress &from, const InetAddress &to) const
{
   // compareTo also orders across families, so a mixed range has to be refused first. Both ends
   // belong to the range.
   if (!isValid() || (from.m_family != m_family) || (to.m_family != m_family))
      return false;
   return (from.compareTo(*this) <= 0) && (compareTo(to) <= 0);
}

bool InetAddress::equals(const InetAddress &address) const
{
   return compareTo(address) == 0;
}

int InetAddress::compareTo(const InetAddress &address) const
{
   if (m_family != address.m_family)
      return (m_family < address.m_family) ? -1 : 1;
   if (m_family == AF_INET)
      return (m_addr.v4 == address.m_addr.v4) ? 0 : ((m_addr.v4 < address.m_addr.v4) ? -1 : 1);
   if (m_family == AF_INET6)
   {
      int rc = memcmp(m_addr.v6, address.m_addr.v6, 16);
      return (rc == 0) ? 0 : ((rc < 0) ? -1 : 1);
   }
   return 0;
}

void InetAddress::buildHashKey(uint8_t *key) const
{
   // Byte 1 and the tail after an IPv4 address are not written below and must be zero, or equal
   // addresses would get different keys. Leaving out the mask keeps the key in step with equals.
   memset(key, 0, INET_ADDRESS_HASH_KEY_SIZE);
   key[0] = static_cast<uint8_t>(m_family);
   if (m_family == AF_INET)
   {
      uint32_t a = htonl(m_addr.v4);
      memcpy(&key[2], &a, 4);
   }
   else if (m_family == AF_INET6)
   {
      memcpy(&key[2], m_addr.v6, 16);
   }
}

uint32_t InetAddress::hash() const
{
   uint8_t key[INET_ADDRESS_HASH_KEY_SIZE];
   buildHashKey(key);
   uint32_t h = 2166136261u; // FNV-1a
   for (uint8_t b : key)
      h = (h ^ b) * 16777619u;
   return h;
}

struct sockaddr *InetAddress::fillSockAddr(SockAddrBuffer *buffer, uint16_t port) const
{
   // Clears the fields not set below, among them the IPv6 scope id, which an address does not
   // carry.
   memset(buffer, 0, sizeof(SockAddrBuffer));
   if (m_family == AF_INET)
   {
      buffer->sa4.sin_family = AF_INET;
      buffer->sa4.sin_addr.s_addr = htonl(m_addr.v4);
      buffer->sa4.sin_port = htons(port);
      return &buffer->sa;
   }
   if (m_family == AF_INET6)
   {
      buffer->sa6.sin6_family = AF_INET6;
      memcpy(buffer->sa6.sin6_addr.s6_addr, m_addr.v6, 16);
      buffer->sa6.sin6_port = htons(port);
      return &buffer->sa;
   }
   return nullptr;
}

InetAddress InetAddress::createFromSockaddr(const struct sockaddr *sa)
{
   if (sa == nullptr)
      return INVALID;
   if (sa->sa_family == AF_INET)
      return InetAddress(ntohl(reinterpret_cast<const struct sockaddr_in *>(sa)->sin_addr.s_addr));
   if (sa->sa_family == AF_INET6)
      return InetAddress(reinterpret_cast<const struct sockaddr_in6 *>(sa)->sin6_addr.s6_addr);
   return INVALID;
}
