// Traffic counters of device communication: bytes exchanged with agents,
// records received by the trap, syslog and Windows event receivers, and the
// agent tunnels. Until device communication is built every count is 0.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

uint64_t GetAgentBytesReceived();
uint64_t GetAgentBytesSent();
uint64_t GetReceivedSnmpTrapCount();
uint64_t GetReceivedSyslogMessageCount();
uint64_t GetReceivedWindowsEventCount();

enum class AgentTunnelKind : int
{
   ALL = 0,
   AGENT_PROXY = 1,
   SNMP_PROXY = 2,
   SNMP_TRAP_PROXY = 3,
   SYSLOG_PROXY = 4,
   USER_AGENT = 5
};

// Tunnels of that kind that are bound to a node (bound true) or not.
int GetAgentTunnelCount(AgentTunnelKind kind, bool bound);
