/*
 * Binds up to one datagram socket per address family and waits on them together, handing each
 * readable one to onDatagramReady. initialize fills m_sockets and must succeed before mainLoop,
 * which returns on a stop request or when poll fails. shutdown closes the sockets, and the
 * destructor runs it too.
 */
#include "listener-socket.h"
#include "ovlistener.h"
#include "ovlog.h"
#include "ovtext.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

// How long the loop waits before it asks the stop test again.
static const int STOP_TEST_INTERVAL_MS = 1000;

GenericSocketListener::GenericSocketListener(uint16_t port, bool allowIPv4, bool allowIPv6)
    : SocketListenerSettings(port, allowIPv4, allowIPv6)
{
}

GenericSocketListener::~GenericSocketListener()
{
   shutdown();
}

bool GenericSocketListener::initialize()
{
   for (int family : {AF_INET, AF_INET6})
   {
      InetAddress address = ListenerBindAddress(m_listenAddress, family, (family == AF_INET) ? m_allowIPv4 : m_allowIPv6);
      if (!address.isValid())
         continue;
      // Once a bind has filled in m_boundPort, the second family asks for that port instead of
      // m_port, so both families end up on one number.
      SOCKET s = BindListenerSocket(address, (m_boundPort != 0) ? m_boundPort : m_port, SOCK_DGRAM, m_name, &m_boundPort);
      if (s != INVALID_SOCKET)
         m_sockets[m_socketCount++] = s;
   }
   if (m_socketCount == 0)
   {
      ovlog_write(OVLOG_ERROR, L"Listener %ls: no socket is listening", m_name);
      return false;
   }
   return true;
}

void GenericSocketListener::mainLoop()
{
   pollfd fds[2];
   for (size_t i = 0; i < m_socketCount; i++)
      fds[i] = {m_sockets[i], POLLIN, 0};

   while (!isStopRequested())
   {
      int ready = poll(fds, m_socketCount, STOP_TEST_INTERVAL_MS);
      if (ready < 0)
      {
         // A signal only interrupts the wait, so the stop test runs again before the next poll.
         if (errno == EINTR)
            continue;
         wchar_t error[256];
         ovlog_write(OVLOG_ERROR, L"Listener %ls: wait for datagrams failed (%ls)", m_name, GetLastSocketErrorText(error, 256));
         return;
      }
      for (size_t i = 0; (i < m_socketCount) && (ready > 0); i++)
      {
         if (fds[i].revents & POLLIN)
            onDatagramReady(fds[i].fd);
      }
   }
}

void GenericSocketListener::shutdown()
{
   for (size_t i = 0; i < m_socketCount; i++)
      closesocket(m_sockets[i]);
   // The zero count keeps the destructor from closing the descriptors again after an explicit
   // shutdown.
   m_socketCount = 0;
}
