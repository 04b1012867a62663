// Listeners on the IPv4 and IPv6 sockets of one port: binding, the poll loop that tests for a
// stop each second, and accepted connections handed to the subclass.
#include "ovlistener.h"
#include "ovlog.h"
#include "ovtext.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#define DEBUG_TAG L"net.listener"

// How long the accept loop waits before it asks the stop test again.
static const int STOP_TEST_INTERVAL_MS = 1000;

static const int LISTEN_BACKLOG = SOMAXCONN;

SocketListener::SocketListener(int socketType, uint16_t port, bool allowIPv4, bool allowIPv6)
    : m_socketType(socketType), m_port(port), m_allowIPv4(allowIPv4), m_allowIPv6(allowIPv6)
{
}

SocketListener::~SocketListener()
{
   shutdown();
}

void SocketListener::setListenAddress(const wchar_t *address)
{
   m_listenAddress = ((address == nullptr) || (*address == 0) || !wcscmp(address, L"*")) ? InetAddress() : InetAddress::parse(address);
}

void SocketListener::setName(const wchar_t *name)
{
   wcslcpy(m_name, name, 64);
}

bool StreamSocketListener::isConnectionAllowed(const InetAddress &)
{
   return true;
}

SOCKET SocketListener::bindSocket(const InetAddress &address)
{
   SOCKET s = socket(address.getFamily(), m_socketType | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return INVALID_SOCKET;

   int on = 1;
   setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
   // Some systems default IPv6 sockets to dual stack, which would make the
   // IPv4 socket's bind fail on a shared port.
   if (address.getFamily() == AF_INET6)
      setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
   if (m_receiveBufferSize > 0)
   {
      int granted = SetSocketReceiveBuffer(s, m_receiveBufferSize);
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Listener %ls: receive buffer of %d bytes asked for %ls, %d granted", m_name,
                      m_receiveBufferSize, address.toString().cstr(), granted);
   }

   SockAddrBuffer sa;
   address.fillSockAddr(&sa, (m_boundPort != 0) ? m_boundPort : m_port);
   socklen_t length = (address.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   bool stream = (m_socketType == SOCK_STREAM);
   if ((bind(s, &sa.sa, length) != 0) || (stream && (listen(s, LISTEN_BACKLOG) != 0)) || (getsockname(s, &sa.sa, &length) != 0))
   {
      wchar_t error[256];
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Listener %ls: cannot listen on %ls port %u (%ls)", m_name, address.toString().cstr(),
                      static_cast<unsigned>(m_port), GetLastSocketErrorText(error, 256));
      closesocket(s);
      return INVALID_SOCKET;
   }
   m_boundPort = ntohs((address.getFamily() == AF_INET) ? sa.sa4.sin_port : sa.sa6.sin6_port);
   return s;
}

bool SocketListener::initialize()
{
   bool anyAddress = !m_listenAddress.isValid();
   if (m_allowIPv4 && (anyAddress || (m_listenAddress.getFamily() == AF_INET)))
      m_socketV4 = bindSocket(anyAddress ? InetAddress::parse(L"0.0.0.0") : m_listenAddress);
   if (m_allowIPv6 && (anyAddress || (m_listenAddress.getFamily() == AF_INET6)))
      m_socketV6 = bindSocket(anyAddress ? InetAddress::parse(L"::") : m_listenAddress);
   if ((m_socketV4 == INVALID_SOCKET) && (m_socketV6 == INVALID_SOCKET))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Listener %ls: no socket is listening", m_name);
      return false;
   }
   return true;
}

// False when the connection hook asked to stop listening.
bool StreamSocketListener::onSocketReady(SOCKET listening)
{
   SockAddrBuffer sa;
   socklen_t length = sizeof(sa);
   SOCKET s;
   do
   {
      s = accept4(listening, &sa.sa, &length, SOCK_CLOEXEC);
   } while ((s == INVALID_SOCKET) && (errno == EINTR));
   if (s == INVALID_SOCKET)
      return true;

   InetAddress peer = InetAddress::createFromSockaddr(&sa.sa);
   if (!isConnectionAllowed(peer))
   {
      closesocket(s);
      return true;
   }
   return onNewConnection(s, peer) == ConnectionHookResult::KeepListening;
}

void SocketListener::mainLoop()
{
   pollfd fds[2];
   nfds_t count = 0;
   for (SOCKET s : {m_socketV4, m_socketV6})
      if (s != INVALID_SOCKET)
         fds[count++] = {s, POLLIN, 0};

   while (!isStopRequested())
   {
      int ready = poll(fds, count, STOP_TEST_INTERVAL_MS);
      if (ready < 0)
      {
         if (errno == EINTR)
            continue;
         wchar_t error[256];
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Listener %ls: wait on its sockets failed (%ls)", m_name,
                         GetLastSocketErrorText(error, 256));
         return;
      }
      for (nfds_t i = 0; (i < count) && (ready > 0); i++)
      {
         if ((fds[i].revents & POLLIN) && !onSocketReady(fds[i].fd))
            return;
      }
   }
}

void SocketListener::shutdown()
{
   for (SOCKET *s : {&m_socketV4, &m_socketV6})
   {
      if (*s != INVALID_SOCKET)
         closesocket(*s);
      *s = INVALID_SOCKET;
   }
}

size_t SocketListener::getSocketCount() const
{
   return ((m_socketV4 != INVALID_SOCKET) ? 1 : 0) + ((m_socketV6 != INVALID_SOCKET) ? 1 : 0);
}

SOCKET SocketListener::getSocket(size_t index) const
{
   SOCKET first = (m_socketV4 != INVALID_SOCKET) ? m_socketV4 : m_socketV6;
   if (index == 0)
      return first;
   return ((index == 1) && (first == m_socketV4)) ? m_socketV6 : INVALID_SOCKET;
}
