// ICMP echo over a raw socket, or over the kernel's unprivileged ICMP
// datagram socket where raw sockets are not permitted.
//
// A raw socket sees every ICMP message the host receives, so replies are
// matched by identifier, sequence and source; the datagram socket gets only
// its own replies (the kernel owns the identifier) and learns of ICMP errors
// as a socket error.
#include "icmp-echo-packets.h"
#include "ovping.h"
#include <atomic>
#include <chrono>
#include <poll.h>

namespace
{

std::atomic<uint16_t> s_nextId{static_cast<uint16_t>(getpid())};

// The reply to our request: an echo from the target, or an error about it.
Reply Classify(const IcmpSocket &s, const uint8_t *data, size_t length, const InetAddress &target, const InetAddress &source, uint16_t id,
               uint16_t sequence)
{
   EchoAnswer answer = ParseEcho(s.family, data, length, s.raw);
   if ((answer.kind == Reply::None) || (answer.sequence != sequence) || (s.raw && (answer.id != id)))
      return Reply::None;
   if ((answer.kind == Reply::Echo) && s.raw && !source.equals(target))
      return Reply::None;
   return answer.kind;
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
      Reply reply = Classify(s, buffer, static_cast<size_t>(n), target, source, id, sequence);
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
