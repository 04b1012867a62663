#include "tool-connection.h"
#include "ovsrv-agent-connection.h"

#include <ovterminal.h>

ToolConnection::~ToolConnection()
{
   connection.reset();
}

bool OpenToolConnection(const ServerToolSettings &settings, const InetAddress &address, ToolConnection *link)
{
   if (settings.useTunnel)
   {
      WriteToTerminal(L"Cannot establish TLS tunnel with agent\n");
      return false;
   }
   link->connection = std::make_shared<AgentConnection>(address, settings.agentPort, settings.secret, true);
   return true;
}
