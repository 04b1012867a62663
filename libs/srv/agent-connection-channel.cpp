// The byte channel of a direct connection: a TCP connection to the agent
// (or its proxy), watched by one of the shared background pollers.
#include "agent-poller-pool.h"
#include "ovsrv-agent-connection.h"

#include <ovsocket.h>

std::shared_ptr<AbstractCommChannel> AgentConnection::createChannel()
{
   if (!AreAgentConnectionsEnabled())
      return nullptr;

   const InetAddress &address = m_useProxy ? m_proxyAddress : m_address;
   uint16_t port = m_useProxy ? m_proxyPort : m_port;
   uint32_t attempts = m_connectionRetries + 1;
   SOCKET s = INVALID_SOCKET;
   for (uint32_t attempt = 1; attempt <= attempts; attempt++)
   {
      s = ConnectToHost(address, port, m_connectionTimeout);
      if (s != INVALID_SOCKET)
         break;
      debugPrintf(5, L"Cannot establish connection with agent at %ls:%u (attempt %u of %u)", address.toString().cstr(), port, attempt,
                  attempts);
      if (!AreAgentConnectionsEnabled())
         break;
   }
   if (s == INVALID_SOCKET)
      return nullptr;

   BackgroundSocketPollerHandle *poller = AcquireAgentSocketPoller();
   if (poller == nullptr)
   {
      shutdown(s, SHUT_RDWR);
      closesocket(s);
      return nullptr;
   }
   return std::make_shared<SocketCommChannel>(s, poller, true);
}
