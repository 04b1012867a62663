// The agent connection of one tool run, direct or through a TLS tunnel that
// the run opens itself; what the run created is released with it.
#pragma once

#include "tool-settings.h"

#include <ovinetaddr.h>

#include <memory>

class AgentConnection;

struct ToolConnection
{
   std::shared_ptr<AgentConnection> connection;

   ToolConnection() = default;
   ~ToolConnection();
   ToolConnection(const ToolConnection &) = delete;
   ToolConnection &operator=(const ToolConnection &) = delete;
};

// A connection (not yet connected) to the agent at address; false, after
// printing why, when the tunnel to it cannot be opened.
bool OpenToolConnection(const ServerToolSettings &settings, const InetAddress &address, ToolConnection *link);
