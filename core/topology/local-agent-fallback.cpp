// The agent on the server's own host, asked for the interfaces and the ARP cache when the
// host's own tables cannot be read.
#include "ovcore-topology-local.h"

#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-server-key.h>

#include <ovsrv-agent-connection.h>
#include <ovsrvndd.h>

static std::shared_ptr<AgentConnection> ConnectLocalAgent(uint16_t port)
{
   auto connection = std::make_shared<AgentConnection>(InetAddress::LOOPBACK, port, nullptr, true);
   if (!connection->connect(g_serverKey, nullptr, nullptr, g_serverId))
      return nullptr;
   return connection;
}

InterfaceList *LocalAgentInterfaceList(uint16_t port)
{
   std::shared_ptr<AgentConnection> connection = ConnectLocalAgent(port);
   return (connection != nullptr) ? connection->getInterfaceList() : nullptr;
}

std::shared_ptr<ArpCache> LocalAgentArpCache(uint16_t port)
{
   std::shared_ptr<AgentConnection> connection = ConnectLocalAgent(port);
   return (connection != nullptr) ? connection->getArpCache() : nullptr;
}
