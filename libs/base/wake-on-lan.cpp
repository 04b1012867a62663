// Wake-on-LAN magic packets sent to a broadcast address.
#include "ovwakeonlan.h"

#include "ovlog.h"
#include "ovmutex.h"
#include "ovsocket.h"

#include <cerrno>
#include <cstring>
#include <vector>

// SendMagicPacket works out the destination, opens a UDP socket that may broadcast, builds one
// packet and sends it count times. The destination is the caller's broadcast address unless
// RedirectMagicPackets has stored a valid receiver, which then replaces both address and port for
// later sends. The redirection is shared by the whole process and guarded by s_redirectionLock, so
// receiver and port are read as a pair.
#define DEBUG_TAG L"net.wol"

static const uint16_t MAGIC_PACKET_PORT = 53;

static Mutex s_redirectionLock;
static InetAddress s_redirectedReceiver;
static uint16_t s_redirectedPort = 0;

// An invalid receiver ends the redirection, since FillDestination then goes back to the broadcast
// address.
void RedirectMagicPackets(const InetAddress &receiver, uint16_t port)
{
   LockGuard guard(s_redirectionLock);
   s_redirectedReceiver = receiver;
   s_redirectedPort = port;
}

static bool FillDestination(const InetAddress &broadcast, SockAddrBuffer *sa, int *family)
{
   LockGuard guard(s_redirectionLock);
   const InetAddress &destination = s_redirectedReceiver.isValid() ? s_redirectedReceiver : broadcast;
   *family = destination.getFamily();
   return destination.fillSockAddr(sa, s_redirectedReceiver.isValid() ? s_redirectedPort : MAGIC_PACKET_PORT) != nullptr;
}

static std::vector<uint8_t> MagicPacket(const MacAddress &mac)
{
   // Six 0xFF bytes, then the address 16 times: a six-byte MAC gives 6 + 16 * 6 = 102 bytes.
   std::vector<uint8_t> packet(6, 0xFF);
   for (int i = 0; i < 16; i++)
      packet.insert(packet.end(), mac.value(), mac.value() + mac.length());
   return packet;
}

bool SendMagicPacket(const InetAddress &broadcast, const MacAddress &mac, int count)
{
   SockAddrBuffer sa;
   int family;
   if (!FillDestination(broadcast, &sa, &family))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"SendMagicPacket: cannot send to address %ls", broadcast.toString().cstr());
      return false;
   }
   SOCKET s = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"SendMagicPacket: cannot create socket (%s)", strerror(errno));
      return false;
   }
   int enable = 1;
   // Without SO_BROADCAST the system refuses a datagram to a broadcast address.
   setsockopt(s, SOL_SOCKET, SO_BROADCAST, &enable, sizeof(enable));

   std::vector<uint8_t> packet = MagicPacket(mac);
   socklen_t length = (family == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   bool sent = true;
   // The first failed send ends the loop; a count of zero or less sends nothing and returns true.
   for (int i = 0; (i < count) && sent; i++)
   {
      if (sendto(s, packet.data(), packet.size(), 0, &sa.sa, length) != static_cast<ssize_t>(packet.size()))
      {
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"SendMagicPacket: cannot send magic packet to %ls (%s)", broadcast.toString().cstr(),
                         strerror(errno));
         sent = false;
      }
   }
   closesocket(s);
   return sent;
}
