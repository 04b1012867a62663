// The agent connection of one tool run, direct or through a TLS tunnel that
// the run opens itself; what the run created is released with it.
#pragma once

#include "tool-settings.h"

#include <ovinetaddr.h>

#include <memory>

class AgentConnection;
class OutboundAgentTunnel;
class ThreadPool;

struct ToolConnection
{
   std::shared_ptr<AgentConnection> connection;
   std::shared_ptr<OutboundAgentTunnel> tunnel;
   ThreadPool *ownPool = nullptr; // the "AGENT" pool, when the run had to create it

   ToolConnection() = default;
   ~ToolConnection();
   ToolConnection(const ToolConnection &) = delete;
   ToolConnection &operator=(const ToolConnection &) = delete;
};

// A connection (not yet connected) to the agent at address; false, after
// printing why, when the tunnel to it cannot be opened.
bool OpenToolConnection(const ServerToolSettings &settings, const InetAddress &address, ToolConnection *link);
