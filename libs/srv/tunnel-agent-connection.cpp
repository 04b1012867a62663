#include "ovsrv-tunnel-agent-connection.h"

TunnelAgentConnection::TunnelAgentConnection(const std::shared_ptr<AgentTunnel> &tunnel, const InetAddress &address, uint16_t port,
                                             const wchar_t *secret)
    : AgentConnection(address, port, secret, true), m_tunnel(tunnel)
{
}

// Closed, not only shut down as a socket would be: an abandoned channel
// would stay open in the tunnel and on the agent until the tunnel ends.
TunnelAgentConnection::~TunnelAgentConnection()
{
   std::shared_ptr<AbstractCommChannel> channel = acquireChannel();
   if (channel != nullptr)
      channel->close();
}

std::shared_ptr<AbstractCommChannel> TunnelAgentConnection::createChannel()
{
   return m_tunnel->createChannel();
}
