/*
 * Turns a listener's configured address into bound sockets, one for each address family. The
 * settings hold a parsed address, or an invalid one that stands for any; ListenerBindAddress
 * derives from it what to bind for one family, an invalid result meaning no socket for that
 * family. BindListenerSocket then opens the socket and reports the port it got.
 */
#include "listener-socket.h"
#include "ovlistener.h"
#include "ovlog.h"
#include "ovtext.h"

#include <netinet/in.h>
#include <sys/socket.h>

SOCKET BindListenerSocket(const InetAddress &address, uint16_t port, int type, const wchar_t *name, uint16_t *boundPort)
{
   SOCKET s = socket(address.getFamily(), type | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return INVALID_SOCKET;

   int on = 1;
   // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
   setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
   // Some systems default IPv6 sockets to dual stack, which would make the
   // IPv4 socket's bind fail on a shared port.
   if (address.getFamily() == AF_INET6)
      setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));

   SockAddrBuffer sa;
   address.fillSockAddr(&sa, port);
   socklen_t length = (address.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   // With port 0 the system chooses, so the bound address is read back with getsockname. Only
   // stream sockets listen.
   if ((bind(s, &sa.sa, length) != 0) || ((type == SOCK_STREAM) && (listen(s, SOMAXCONN) != 0)) || (getsockname(s, &sa.sa, &length) != 0))
   {
      wchar_t error[256];
      ovlog_write(OVLOG_ERROR, L"Listener %ls: cannot listen on %ls port %u (%ls)", name, address.toString().cstr(), static_cast<unsigned>(port),
                  GetLastSocketErrorText(error, 256));
      // Closed after the log line, since closing can change the last error which that line
      // reports.
      closesocket(s);
      return INVALID_SOCKET;
   }
   *boundPort = ntohs((address.getFamily() == AF_INET) ? sa.sa4.sin_port : sa.sa6.sin6_port);
   return s;
}

InetAddress ListenerBindAddress(const InetAddress &listenAddress, int family, bool allowed)
{
   if (!allowed)
      return InetAddress();
   if (!listenAddress.isValid())
      return InetAddress::parse((family == AF_INET) ? L"0.0.0.0" : L"::");
   return (listenAddress.getFamily() == family) ? listenAddress : InetAddress();
}

void SocketListenerSettings::setListenAddress(const wchar_t *address)
{
   m_listenAddress = ((address == nullptr) || (*address == 0) || !wcscmp(address, L"*")) ? InetAddress() : InetAddress::parse(address);
}

void SocketListenerSettings::setName(const wchar_t *name)
{
   wcslcpy(m_name, name, 64);
}
