// What an agent connection calls back on a session that opened TCP proxy
// or SSH terminal channels through it: data that arrived on a channel, and
// the loss of the connection that carried them.
#pragma once

#include <cstddef>
#include <cstdint>

class AgentConnectionEx;

class TcpProxyCallback
{
 public:
   virtual ~TcpProxyCallback() = default;
   virtual void onTcpProxyData(AgentConnectionEx *connection, uint32_t channelId, const void *data, size_t size, bool errorIndicator) = 0;
   virtual void onTcpProxyAgentDisconnect(AgentConnectionEx *connection) = 0;
};
