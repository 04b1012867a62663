#include "listener-socket.h"
#include "ovlistener.h"
#include "ovlog.h"
#include "ovtext.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

// How long the accept loop waits before it asks the stop test again.
static const int STOP_TEST_INTERVAL_MS = 1000;

StreamSocketListener::StreamSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6)
    : SocketListenerSettings(port, allowIPv4, allowIPv6)
{
}

StreamSocketListener::~StreamSocketListener()
{
   shutdown();
}

bool StreamSocketListener::isConnectionAllowed(const InetAddress &)
{
   return true;
}

SOCKET StreamSocketListener::bindSocket(const InetAddress &address)
{
   if (!address.isValid())
      return INVALID_SOCKET;
   return BindListenerSocket(address, (m_boundPort != 0) ? m_boundPort : m_port, SOCK_STREAM, m_name, &m_boundPort);
}

bool StreamSocketListener::initialize()
{
   m_socketV4 = bindSocket(ListenerBindAddress(m_listenAddress, AF_INET, m_allowIPv4));
   m_socketV6 = bindSocket(ListenerBindAddress(m_listenAddress, AF_INET6, m_allowIPv6));
   if ((m_socketV4 == INVALID_SOCKET) && (m_socketV6 == INVALID_SOCKET))
   {
      ovlog_write(OVLOG_ERROR, L"Listener %ls: no socket is listening", m_name);
      return false;
   }
   return true;
}

// False when the connection hook asked to stop listening.
bool StreamSocketListener::acceptFrom(SOCKET listening)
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

void StreamSocketListener::mainLoop()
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
         ovlog_write(OVLOG_ERROR, L"Listener %ls: wait for connections failed (%ls)", m_name, GetLastSocketErrorText(error, 256));
         return;
      }
      for (nfds_t i = 0; (i < count) && (ready > 0); i++)
      {
         if ((fds[i].revents & POLLIN) && !acceptFrom(fds[i].fd))
            return;
      }
   }
}

void StreamSocketListener::shutdown()
{
   for (SOCKET *s : {&m_socketV4, &m_socketV6})
   {
      if (*s != INVALID_SOCKET)
         closesocket(*s);
      *s = INVALID_SOCKET;
   }
}
