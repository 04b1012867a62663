// The scan of a range through a proxy node's agent: the proxy runs the
// ICMP, SNMP and TCP probes on its own network, block by block, and returns
// the addresses that answered; they keep the range's zone and name the proxy.
#include "active-discovery-scan.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <ovsrvconsole.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Proxy command versions: 0 = SNMP 1, 1 = 2c, 3 = 3.
constexpr int PROXY_SNMP_VERSIONS[] = {0, 1};
constexpr int PROXY_SNMP_VERSION_3 = 3;

// Errors of the proxy's commands only mean that nothing answered this time.
void ScanBlockSNMPViaProxy(AgentConnectionEx *connection, const AnswerSink &scan, const InetAddress &from, const InetAddress &to)
{
   RangeProbeAnswer answer = scan.as(L"SNMP");
   std::vector<std::wstring> communities = RangeScanCommunities();
   for (uint16_t port : RangeScanSnmpPorts(scan.zoneUIN))
   {
      for (const std::wstring &community : communities)
      {
         for (int version : PROXY_SNMP_VERSIONS)
         {
            if (IsShutdownInProgress())
               return;
            ScanRangeSNMPViaProxy(connection, from, to, port, version, community.c_str(), answer);
         }
      }
      if (IsShutdownInProgress())
         return;
      ScanRangeSNMPViaProxy(connection, from, to, port, PROXY_SNMP_VERSION_3, L"", answer);
   }
}

void ScanBlockTCPViaProxy(AgentConnectionEx *connection, const AnswerSink &scan, const InetAddress &from, const InetAddress &to)
{
   RangeProbeAnswer answer = scan.as(L"TCP");
   for (uint16_t port : RangeScanTcpPorts(scan.zoneUIN))
   {
      if (IsShutdownInProgress())
         return;
      ScanRangeTCPViaProxy(connection, from, to, port, answer);
   }
}
} // namespace

void ScanRangeViaProxy(uint32_t proxyId, uint32_t first, uint32_t last, const wchar_t *rangeText, int32_t zoneUIN,
                       const RangeScanSettings &settings, ActiveDiscoveryCallback callback, ServerConsole *console, void *context)
{
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Cannot find zone proxy node for address range %ls", rangeText);
      return;
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Cannot connect to proxy agent for address range %ls", rangeText);
      return;
   }
   uint64_t addressCount = static_cast<uint64_t>(last) - first + 1;
   connection->setCommandTimeout(
       ProxyScanCommandTimeout(static_cast<uint32_t>(std::min<uint64_t>(addressCount, UINT32_MAX)), settings.blockSize));
   ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Starting active discovery check on range %ls via proxy %ls [%u]", rangeText,
                      proxy->getName(), proxy->getId());
   AnswerSink scan{callback, zoneUIN, proxy.get(), console, context};
   RangeProbeAnswer icmpAnswer = scan.as(L"ICMP");
   std::wstring rangeEnd = InetAddress(last).toString().cstr();
   ForEachRangeBlock(first, last, settings,
                     [&](uint32_t blockFirst, uint32_t blockLast)
                     {
                        InetAddress from(blockFirst), to(blockLast);
                        ScanRangeICMPViaProxy(connection.get(), from, to, icmpAnswer);
                        if (settings.snmpProbing && !IsShutdownInProgress())
                        {
                           ConsoleDebugPrintf(
                               console, ACTIVE_DISCOVERY_TAG, 5,
                               L"Starting SNMP check on range %ls - %ls via proxy %ls [%u] (snmp=true tcp=%ls bs=%u delay=%u)",
                               from.toString().cstr(), rangeEnd.c_str(), proxy->getName(), proxy->getId(), SwitchText(settings.tcpProbing),
                               settings.blockSize, settings.interBlockDelay);
                           ScanBlockSNMPViaProxy(connection.get(), scan, from, to);
                        }
                        if (settings.tcpProbing && !IsShutdownInProgress())
                        {
                           ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 5, L"Starting TCP check on range %ls - %ls via proxy %ls [%u]",
                                              from.toString().cstr(), rangeEnd.c_str(), proxy->getName(), proxy->getId());
                           ScanBlockTCPViaProxy(connection.get(), scan, from, to);
                        }
                     });
   ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Finished active discovery check on range %ls via proxy %ls [%u]", rangeText,
                      proxy->getName(), proxy->getId());
}
