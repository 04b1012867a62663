#include "ovcore-comm-traffic.h"

uint64_t GetAgentBytesReceived()
{
   return 0;
}

uint64_t GetAgentBytesSent()
{
   return 0;
}

uint64_t GetReceivedSnmpTrapCount()
{
   return 0;
}

uint64_t GetReceivedSyslogMessageCount()
{
   return 0;
}

uint64_t GetReceivedWindowsEventCount()
{
   return 0;
}

int GetAgentTunnelCount(AgentTunnelKind, bool)
{
   return 0;
}
