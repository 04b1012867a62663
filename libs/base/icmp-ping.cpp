// ICMP echo over a raw socket, or over the kernel's unprivileged ICMP
// datagram socket where raw sockets are not permitted.
//
// A raw socket sees every ICMP message the host receives, so replies are
// matched by identifier, sequence and source; the datagram socket gets only
// its own replies (the kernel owns the identifier) and learns of ICMP errors
// as a socket error.
#include "ovping.h"
#include "ovlog.h"
#include "ovsocket.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <vector>

#define DEBUG_TAG L"net.icmp"

namespace
{

struct EchoHeader
{
   uint8_t type;
   uint8_t code;
   uint16_t checksum;
   uint16_t id;
   uint16_t sequence;
};

struct IcmpSocket
{
   SOCKET fd = INVALID_SOCKET;
   bool raw = false;
   int family = AF_UNSPEC;

   ~IcmpSocket()
   {
      if (fd != INVALID_SOCKET)
         closesocket(fd);
   }
};

enum class Reply
{
   None,
   Echo,
   Unreachable
};

std::atomic<uint16_t> s_nextId{static_cast<uint16_t>(getpid())};

bool OpenIcmpSocket(int family, IcmpSocket *s)
{
   int protocol = (family == AF_INET) ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);
   s->family = family;
   s->fd = socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
   if (s->fd != INVALID_SOCKET)
   {
      s->raw = true;
      return true;
   }
   int rawError = errno;
   s->fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
   if (s->fd != INVALID_SOCKET)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"IcmpPing: raw socket not available (%s), using ICMP datagram socket", strerror(rawError));
      return true;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"IcmpPing: cannot create raw socket (%s) nor ICMP datagram socket (%s)", strerror(rawError),
                   strerror(errno));
   return false;
}

void SetFragmentation(const IcmpSocket &s, bool dontFragment)
{
   if (s.family == AF_INET)
   {
      int mode = dontFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
      setsockopt(s.fd, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof(mode));
   }
   else
   {
      int on = dontFragment ? 1 : 0;
      setsockopt(s.fd, IPPROTO_IPV6, IPV6_DONTFRAG, &on, sizeof(on));
   }
}

uint16_t Checksum(const uint8_t *data, size_t length)
{
   uint32_t sum = 0;
   for (size_t i = 0; i + 1 < length; i += 2)
      sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
   if (length % 2 != 0)
      sum += static_cast<uint32_t>(data[length - 1] << 8);
   while (sum >> 16)
      sum = (sum & 0xFFFF) + (sum >> 16);
   return htons(static_cast<uint16_t>(~sum));
}

// The ICMP message: header plus a payload that fills the packet to the requested size.
std::vector<uint8_t> BuildEchoRequest(int family, uint16_t id, uint16_t sequence, uint32_t packetSize)
{
   size_t ipHeader = (family == AF_INET) ? 20 : 40;
   size_t size = std::max(static_cast<size_t>(packetSize) - std::min(static_cast<size_t>(packetSize), ipHeader), sizeof(EchoHeader));
   std::vector<uint8_t> packet(size);
   for (size_t i = sizeof(EchoHeader); i < size; i++)
      packet[i] = static_cast<uint8_t>('A' + i % 26);
   EchoHeader *h = reinterpret_cast<EchoHeader *>(packet.data());
   h->type = (family == AF_INET) ? ICMP_ECHO : ICMP6_ECHO_REQUEST;
   h->id = htons(id);
   h->sequence = htons(sequence);
   if (family == AF_INET)
      h->checksum = Checksum(packet.data(), size); // the kernel computes it for ICMPv6
   return packet;
}

bool MatchesOurs(const uint8_t *icmp, size_t length, uint8_t echoType, uint16_t id, uint16_t sequence, bool checkId)
{
   if (length < sizeof(EchoHeader))
      return false;
   const EchoHeader *h = reinterpret_cast<const EchoHeader *>(icmp);
   return (h->type == echoType) && (ntohs(h->sequence) == sequence) && (!checkId || (ntohs(h->id) == id));
}

Reply ClassifyV4(const uint8_t *data, size_t length, bool raw, const InetAddress &target, const InetAddress &source, uint16_t id,
                 uint16_t sequence)
{
   const uint8_t *icmp = data;
   if (raw)
   {
      size_t ipHeader = (length > 0) ? static_cast<size_t>(data[0] & 0x0F) * 4 : 0;
      if ((ipHeader < 20) || (length < ipHeader + sizeof(EchoHeader)))
         return Reply::None;
      icmp = data + ipHeader;
      length -= ipHeader;
   }
   if (length < sizeof(EchoHeader))
      return Reply::None;
   if (icmp[0] == ICMP_ECHOREPLY)
      return (MatchesOurs(icmp, length, ICMP_ECHOREPLY, id, sequence, raw) && (!raw || source.equals(target))) ? Reply::Echo : Reply::None;
   if (raw && ((icmp[0] == ICMP_DEST_UNREACH) || (icmp[0] == ICMP_TIME_EXCEEDED)) && (length >= 8 + 20))
   {
      const uint8_t *inner = icmp + 8;
      size_t innerHeader = static_cast<size_t>(inner[0] & 0x0F) * 4;
      if ((innerHeader >= 20) && (length >= 8 + innerHeader + sizeof(EchoHeader)) &&
          MatchesOurs(inner + innerHeader, length - 8 - innerHeader, ICMP_ECHO, id, sequence, true))
         return Reply::Unreachable;
   }
   return Reply::None;
}

Reply ClassifyV6(const uint8_t *icmp, size_t length, bool raw, const InetAddress &target, const InetAddress &source, uint16_t id,
                 uint16_t sequence)
{
   if (length < sizeof(EchoHeader))
      return Reply::None;
   if (icmp[0] == ICMP6_ECHO_REPLY)
      return (MatchesOurs(icmp, length, ICMP6_ECHO_REPLY, id, sequence, raw) && (!raw || source.equals(target))) ? Reply::Echo
                                                                                                                 : Reply::None;
   const size_t innerHeader = 40;
   if (raw && ((icmp[0] == ICMP6_DST_UNREACH) || (icmp[0] == ICMP6_TIME_EXCEEDED)) && (length >= 8 + innerHeader + sizeof(EchoHeader)) &&
       (icmp[8 + 6] == IPPROTO_ICMPV6) &&
       MatchesOurs(icmp + 8 + innerHeader, length - 8 - innerHeader, ICMP6_ECHO_REQUEST, id, sequence, true))
      return Reply::Unreachable;
   return Reply::None;
}

bool IsUnreachableError(int error)
{
   return (error == EHOSTUNREACH) || (error == ENETUNREACH) || (error == EHOSTDOWN) || (error == ECONNREFUSED);
}

// Waits for the reply to one request until the time-out ends.
uint32_t AwaitReply(const IcmpSocket &s, const InetAddress &target, uint16_t id, uint16_t sequence, uint32_t timeoutMs)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   uint8_t buffer[ICMP_MAX_PACKET_SIZE + 256];
   while (true)
   {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if ((left <= 0) || !SocketCanRead(s.fd, static_cast<uint32_t>(left)))
         return (errno == ETIMEDOUT || left <= 0) ? ICMP_TIMEOUT : ICMP_API_ERROR;

      SockAddrBuffer from;
      socklen_t fromLen = sizeof(from);
      ssize_t n = recvfrom(s.fd, buffer, sizeof(buffer), 0, &from.sa, &fromLen);
      if (n < 0)
      {
         if (errno == EINTR || errno == EAGAIN)
            continue;
         return IsUnreachableError(errno) ? ICMP_UNREACHABLE : ICMP_API_ERROR;
      }
      InetAddress source = InetAddress::createFromSockaddr(&from.sa);
      Reply reply = (s.family == AF_INET) ? ClassifyV4(buffer, static_cast<size_t>(n), s.raw, target, source, id, sequence)
                                          : ClassifyV6(buffer, static_cast<size_t>(n), s.raw, target, source, id, sequence);
      if (reply == Reply::Echo)
         return ICMP_SUCCESS;
      if (reply == Reply::Unreachable)
         return ICMP_UNREACHABLE;
   }
}

uint32_t PingOnce(const IcmpSocket &s, const InetAddress &target, const SockAddrBuffer &sa, uint16_t id, uint16_t sequence,
                  uint32_t timeoutMs, uint32_t packetSize, uint32_t *rtt)
{
   std::vector<uint8_t> packet = BuildEchoRequest(s.family, id, sequence, packetSize);
   socklen_t len = (s.family == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   auto start = std::chrono::steady_clock::now();
   if (sendto(s.fd, packet.data(), packet.size(), 0, &sa.sa, len) < 0)
      return IsUnreachableError(errno) ? ICMP_UNREACHABLE : ICMP_API_ERROR;
   uint32_t rc = AwaitReply(s, target, id, sequence, timeoutMs);
   if ((rc == ICMP_SUCCESS) && (rtt != nullptr))
      *rtt = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
   return rc;
}

} // namespace

uint32_t IcmpPing(const InetAddress &address, int attempts, uint32_t timeoutMs, uint32_t *rtt, uint32_t packetSize, bool dontFragment)
{
   SockAddrBuffer sa;
   if (address.fillSockAddr(&sa) == nullptr)
      return ICMP_API_ERROR;

   IcmpSocket s;
   if (!OpenIcmpSocket(address.getFamily(), &s))
      return ICMP_RAW_SOCK_FAILED;
   SetFragmentation(s, dontFragment);

   packetSize = std::clamp(packetSize, static_cast<uint32_t>(ICMP_MIN_PACKET_SIZE), static_cast<uint32_t>(ICMP_MAX_PACKET_SIZE));
   uint16_t id = s_nextId.fetch_add(1);
   uint32_t result = ICMP_TIMEOUT;
   for (int attempt = 0; attempt < std::max(attempts, 1); attempt++)
   {
      result = PingOnce(s, address, sa, id, static_cast<uint16_t>(attempt + 1), timeoutMs, packetSize, rtt);
      if ((result == ICMP_SUCCESS) || (result == ICMP_API_ERROR))
         break;
   }
   return result;
}
