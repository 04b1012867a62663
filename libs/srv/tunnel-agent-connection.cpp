// An agent connection carried by a data channel of an agent tunnel instead of its own TCP
// connection.
#include "ovsrv-tunnel-agent-connection.h"

TunnelAgentConnection::TunnelAgentConnection(const std::shared_ptr<AgentTunnel> &tunnel, const InetAddress &address, uint16_t port,
                                             const wchar_t *secret)
    : AgentConnection(address, port, secret, true), m_tunnel(tunnel)
{
}

std::shared_ptr<AbstractCommChannel> TunnelAgentConnection::createChannel()
{
   return m_tunnel->createChannel();
}
