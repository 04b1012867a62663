// What the ICMP echo senders share: the sockets, the echo request and the
// reading of what comes back.
#pragma once

#include "ovinetaddr.h"
#include "ovlog.h"
#include "ovsocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>
#include <vector>

namespace
{
const wchar_t ICMP_DEBUG_TAG[] = L"net.icmp";

// The eight bytes that echo messages of ICMP and ICMPv6 have in common. It is laid directly over
// packet buffers, so field order and sizes must stay as they are; the 16-bit fields are in network
// byte order.
struct EchoHeader
{
   uint8_t type;
   uint8_t code;
   uint16_t checksum;
   uint16_t id;
   uint16_t sequence;
};

// Owns its descriptor and closes it on destruction, so pass it by pointer or reference: a copy
// would close the same descriptor a second time.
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

// Unreachable also stands for a request whose time to live ran out on the way.
enum class Reply
{
   None,
   Echo,
   Unreachable
};

// Tries a raw socket first, which needs privileges, then an ICMP datagram socket, which Linux can
// allow to ordinary users. On the latter the kernel puts its own identifier into outgoing
// requests, so the one given to BuildEchoRequest does not reach the wire.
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
   // Saved now because the second socket call can overwrite errno, and both log messages report
   // the first failure.
   int rawError = errno;
   s->fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
   if (s->fd != INVALID_SOCKET)
   {
      ovlog_debug_tag(ICMP_DEBUG_TAG, 7, L"IcmpPing: raw socket not available (%s), using ICMP datagram socket", strerror(rawError));
      return true;
   }
   ovlog_debug_tag(ICMP_DEBUG_TAG, 4, L"IcmpPing: cannot create raw socket (%s) nor ICMP datagram socket (%s)", strerror(rawError),
                   strerror(errno));
   return false;
}

void SetFragmentation(const IcmpSocket &s, bool dontFragment)
{
   if (s.family == AF_INET)
   {
      // With IP_PMTUDISC_DO a packet larger than the path MTU is refused with EMSGSIZE instead of
      // being fragmented.
      int mode = dontFragment ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
      setsockopt(s.fd, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof(mode));
   }
   else
   {
      int on = dontFragment ? 1 : 0;
      setsockopt(s.fd, IPPROTO_IPV6, IPV6_DONTFRAG, &on, sizeof(on));
   }
}

// Internet checksum: the complement of the sum of big-endian 16-bit words, an odd last byte
// counting as a high byte. The checksum field must be zero beforehand. Bytes 08 00 00 00 00 01 00
// 02 sum to 0x0803 and give 0xF7FC.
uint16_t Checksum(const uint8_t *data, size_t length)
{
   uint32_t sum = 0;
   for (size_t i = 0; i + 1 < length; i += 2)
      sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
   if (length % 2 != 0)
      sum += static_cast<uint32_t>(data[length - 1] << 8);
   // Adds the carries back in until the sum fits 16 bits.
   while (sum >> 16)
      sum = (sum & 0xFFFF) + (sum >> 16);
   return htons(static_cast<uint16_t>(~sum));
}

// The ICMP message: header plus a payload that fills the packet to the requested size.
std::vector<uint8_t> BuildEchoRequest(int family, uint16_t id, uint16_t sequence, uint32_t packetSize)
{
   size_t ipHeader = (family == AF_INET) ? 20 : 40;
   // The inner min stops the unsigned subtraction from wrapping. For IPv4, a packetSize of 84
   // gives 64 bytes, while 10 gives 0 and is raised to the bare 8-byte header.
   size_t size = std::max(static_cast<size_t>(packetSize) - std::min(static_cast<size_t>(packetSize), ipHeader), sizeof(EchoHeader));
   std::vector<uint8_t> packet(size);
   for (size_t i = sizeof(EchoHeader); i < size; i++)
      packet[i] = static_cast<uint8_t>('A' + i % 26);
   EchoHeader *h = reinterpret_cast<EchoHeader *>(packet.data());
   h->type = (family == AF_INET) ? ICMP_ECHO : ICMP6_ECHO_REQUEST;
   h->id = htons(id);
   h->sequence = htons(sequence);
   // Comes last, since the checksum covers the header fields and the payload.
   if (family == AF_INET)
      h->checksum = Checksum(packet.data(), size); // the kernel computes it for ICMPv6
   return packet;
}

// An echo reply, or an ICMP error about an echo request (seen on raw
// sockets only), with the request's identifier and sequence.
struct EchoAnswer
{
   Reply kind = Reply::None;
   uint16_t id = 0;
   uint16_t sequence = 0;
};

// The caller must have checked that a whole EchoHeader is readable at icmp.
EchoAnswer AnswerOf(Reply kind, const uint8_t *icmp)
{
   const EchoHeader *h = reinterpret_cast<const EchoHeader *>(icmp);
   return EchoAnswer{kind, ntohs(h->id), ntohs(h->sequence)};
}

EchoAnswer ParseEchoV4(const uint8_t *data, size_t length, bool raw)
{
   const uint8_t *icmp = data;
   if (raw)
   {
      // A raw IPv4 socket delivers the IP header too. Its low nibble counts 32-bit words: 0x45
      // means 20 bytes, and 0x46 means 24 with options.
      size_t ipHeader = (length > 0) ? static_cast<size_t>(data[0] & 0x0F) * 4 : 0;
      if ((ipHeader < 20) || (length < ipHeader + sizeof(EchoHeader)))
         return EchoAnswer();
      icmp = data + ipHeader;
      length -= ipHeader;
   }
   if (length < sizeof(EchoHeader))
      return EchoAnswer();
   if (icmp[0] == ICMP_ECHOREPLY)
      return AnswerOf(Reply::Echo, icmp);
   if (raw && ((icmp[0] == ICMP_DEST_UNREACH) || (icmp[0] == ICMP_TIME_EXCEEDED)) && (length >= 8 + 20))
   {
      // An error carries its own 8-byte header, then the IP header and first bytes of the packet
      // that caused it. With a 20-byte inner header, at least 36 bytes are needed to recover the
      // identifier and sequence.
      const uint8_t *inner = icmp + 8;
      size_t innerHeader = static_cast<size_t>(inner[0] & 0x0F) * 4;
      if ((innerHeader >= 20) && (length >= 8 + innerHeader + sizeof(EchoHeader)) && (inner[innerHeader] == ICMP_ECHO))
         return AnswerOf(Reply::Unreachable, inner + innerHeader);
   }
   return EchoAnswer();
}

EchoAnswer ParseEchoV6(const uint8_t *icmp, size_t length, bool raw)
{
   if (length < sizeof(EchoHeader))
      return EchoAnswer();
   if (icmp[0] == ICMP6_ECHO_REPLY)
      return AnswerOf(Reply::Echo, icmp);
   const size_t innerHeader = 40;
   // ICMPv6 sockets deliver no outer IPv6 header, so offsets start at the ICMP message. Byte 6 of
   // the quoted header is its next-header field; a request behind extension headers is therefore
   // not recognised.
   if (raw && ((icmp[0] == ICMP6_DST_UNREACH) || (icmp[0] == ICMP6_TIME_EXCEEDED)) && (length >= 8 + innerHeader + sizeof(EchoHeader)) &&
       (icmp[8 + 6] == IPPROTO_ICMPV6) && (icmp[8 + innerHeader] == ICMP6_ECHO_REQUEST))
      return AnswerOf(Reply::Unreachable, icmp + 8 + innerHeader);
   return EchoAnswer();
}

EchoAnswer ParseEcho(int family, const uint8_t *data, size_t length, bool raw)
{
   return (family == AF_INET) ? ParseEchoV4(data, length, raw) : ParseEchoV6(data, length, raw);
}

bool IsUnreachableError(int error)
{
   // Other errors, such as EMSGSIZE for an oversized packet, say nothing about whether the host
   // can be reached and give false.
   return (error == EHOSTUNREACH) || (error == ENETUNREACH) || (error == EHOSTDOWN) || (error == ECONNREFUSED);
}

} // namespace
