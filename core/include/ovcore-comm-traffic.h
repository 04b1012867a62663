// Traffic counters of device communication: bytes exchanged with agents,
// records received by the trap, syslog and Windows event receivers, the
// agent tunnels, and the traps the server lost. Until the syslog and
// Windows event receivers are built their counts are 0; traps are counted
// where they are queued.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

uint64_t GetAgentBytesReceived();
// Counted by every agent connection of the server.
void CountAgentBytesReceived(uint64_t bytes);
void CountAgentBytesSent(uint64_t bytes);
uint64_t GetAgentBytesSent();
uint64_t GetReceivedSnmpTrapCount();
// Traps the server lost: dropped by the kernel from the trap port's full
// receive queue, by the reader at a full hand-off, and rows of the trap log
// the database refused.
uint64_t GetDroppedSnmpTrapCount();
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
