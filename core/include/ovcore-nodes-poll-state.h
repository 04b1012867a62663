// What a node's status poll keeps between runs: when each access method
// began to fail, the consecutive results against each method's state, the
// node's down and boot times, the uptimes the last poll read, the root
// cause the network path check found and the last complete path to the
// node. The times are stored with the node; the rest lives in memory.
//
// Thread-safety: a member of its node. The status poll, which runs under
// the poller lock, writes it under the node's mutex; readers take the
// node's mutex.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

class NetworkPath;

struct NodeStatusPollState
{
   time_t failTimeAgent = 0;
   time_t failTimeSnmp = 0;
   time_t failTimeSsh = 0;
   time_t failTimeNetconf = 0;
   time_t failTimeEtherNetIP = 0;
   time_t failTimeModbus = 0;
   // Consecutive results against each access method's state, in the order
   // agent, SNMP, SSH, NETCONF, EtherNet/IP, Modbus.
   int32_t accessPollCounts[6] = {};
   // Since when the node is unreachable (0 while reachable).
   time_t downSince = 0;
   time_t bootTime = 0;
   // When the node last came back from the unreachable state.
   time_t recoveryTime = 0;
   uint32_t pollsSinceResolve = 0;
   // The answer of the ping a scheduled poll waited for; -1 when none.
   int32_t primaryIpPingResult = -1;
   // Seconds, as the last status poll read them; 0 before the first.
   int64_t lastSystemUptime = 0;
   int64_t lastAgentUptime = 0;
   uint32_t lastEvents[8] = {};
   // The root cause the last status poll stored.
   bool pathCheckPresent = false;
   int32_t pathCheckReason = 0;
   uint32_t pathCheckNodeId = 0;
   uint32_t pathCheckInterfaceId = 0;
   // The last complete path from the management node.
   std::shared_ptr<NetworkPath> lastKnownNetworkPath;
};
