// An agent connection whose byte channel is a data channel of an agent
// tunnel instead of a TCP connection of its own; everything else is the
// agent connection's. Holds the tunnel as long as it lives; its channel is
// closed in the tunnel and on the agent when the link ends.
#pragma once

#include "ovsrv-agent-connection.h"
#include "ovsrv-agent-tunnel.h"

class TunnelAgentConnection : public AgentConnection
{
   std::shared_ptr<AgentTunnel> m_tunnel;

 protected:
   // Empty when the tunnel cannot open a channel, which makes connect fail.
   std::shared_ptr<AbstractCommChannel> createChannel() override;

 public:
   TunnelAgentConnection(const std::shared_ptr<AgentTunnel> &tunnel, const InetAddress &address, uint16_t port, const wchar_t *secret);
};
