// TCP ping: a host counts as reachable on a port when it accepts or refuses
// a connection there; callers tell the two apart by the result code.
#include "ovping.h"
#include "ovsocket.h"
#include <cerrno>

uint32_t TcpPing(const InetAddress &address, uint16_t port, uint32_t timeoutMs)
{
   SockAddrBuffer sa;
   if (address.fillSockAddr(&sa, port) == nullptr)
      return TCP_PING_SOCKET_ERROR;
   SOCKET s = socket(address.getFamily(), SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return TCP_PING_SOCKET_ERROR;

   socklen_t len = (address.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   uint32_t result = TCP_PING_SUCCESS;
   if (ConnectEx(s, &sa.sa, len, timeoutMs) != 0)
   {
      if (errno == ECONNREFUSED)
         result = TCP_PING_REJECT;
      else if (errno == ETIMEDOUT)
         result = TCP_PING_TIMEOUT;
      else
         result = TCP_PING_SOCKET_ERROR;
   }
   closesocket(s);
   return result;
}
