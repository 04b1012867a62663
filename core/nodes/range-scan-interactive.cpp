// The interactive scan of one IPv4 range: every probe answer is recorded
// per address and streamed to the client at once, no node is created.
// Phase 1 probes the range from the server or through the zone's proxy
// agent, block by block; phase 2 confirms the agents, Modbus and
// EtherNet/IP devices behind the ports phase 1 found open.
#include "range-scan-state.h"

#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-range-probes.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsnmp-codes.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovunicode.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#define INTERACTIVE_SCAN_TAG L"topology.discovery"

// Failed proxy commands remembered for the client: the first of each probe.
static const size_t MAX_PROBE_FAILURES = 8;

void RecordInteractiveScanResponse(const InetAddress &address, uint32_t protocol, uint32_t responseTime, uint16_t port, int16_t snmpVersion,
                                   InteractiveScanState *state)
{
   if (address.getFamily() != AF_INET)
      return;
   InteractiveScanRecord copy;
   {
      std::lock_guard<std::mutex> guard(state->lock);
      auto found = state->results.find(address.getAddressV4());
      if (found == state->results.end())
      {
         InteractiveScanRecord record;
         std::shared_ptr<Node> node = FindNodeByIP(state->context.zoneUIN, address);
         record.nodeId = (node != nullptr) ? node->getId() : 0;
         found = state->results.emplace(address.getAddressV4(), std::move(record)).first;
      }
      InteractiveScanRecord &record = found->second;
      record.protocols |= protocol;
      if ((protocol == ISP_ICMP) && (responseTime != 0))
         record.responseTime = responseTime;
      else if (protocol == ISP_SNMP)
         record.snmpVersion = snmpVersion;
      else if (protocol == ISP_AGENT)
         record.agentPort = port;
      if ((port != 0) && (protocol != ISP_ICMP) && (protocol != ISP_SNMP) &&
          (std::find(record.ports.begin(), record.ports.end(), port) == record.ports.end()))
         record.ports.push_back(port);
      copy = record;
   }
   if (state->context.onResult)
      state->context.onResult(address, copy);
}

std::vector<std::wstring> RangeScanCommunities(int32_t zoneUIN)
{
   std::unique_ptr<StringList> list(GetSnmpCommunities(zoneUIN));
   std::vector<std::wstring> communities;
   for (int i = 0; (list != nullptr) && (i < list->size()); i++)
      communities.emplace_back(list->get(i));
   return communities;
}

// Communities go on the wire as UTF-8, cut to SNMP's 255 bytes.
std::string RangeScanCommunityBytes(const std::wstring &community)
{
   char bytes[256];
   size_t length = wchar_to_utf8(community.c_str(), -1, bytes, sizeof(bytes));
   bytes[std::min(length, sizeof(bytes) - 1)] = 0;
   return bytes;
}

namespace
{
// A TCP port to probe and the probe bit a failed proxy command of it reports.
struct TcpProbe
{
   uint16_t port;
   uint32_t probe;
};

std::vector<TcpProbe> TcpProbes(const InteractiveScanContext &context)
{
   std::vector<TcpProbe> probes;
   if (context.flags & ISF_AGENT)
      for (uint16_t port : GetWellKnownPorts(L"agent", context.zoneUIN))
         probes.push_back({port, ISP_AGENT});
   if (context.flags & ISF_MODBUS)
      probes.push_back({502, ISP_MODBUS});
   if (context.flags & ISF_ETHERNET_IP)
      probes.push_back({44818, ISP_ETHERNET_IP});
   for (uint16_t port : context.tcpPorts)
      probes.push_back({port, ISP_TCP});
   return probes;
}

std::vector<uint16_t> SnmpPorts(int32_t zoneUIN)
{
   std::vector<uint16_t> ports = GetWellKnownPorts(L"snmp", zoneUIN);
   if (ports.empty())
      ports.push_back(161);
   return ports;
}

RangeProbeAnswer Recorder(InteractiveScanState *state, uint32_t protocol, uint16_t port, int16_t snmpVersion)
{
   return [=](const InetAddress &address, uint32_t responseTime)
   { RecordInteractiveScanResponse(address, protocol, (protocol == ISP_ICMP) ? responseTime : 0, port, snmpVersion, state); };
}

void ScanDirectly(InteractiveScanState *state)
{
   const InteractiveScanContext &context = state->context;
   if (!state->cancelled())
      ScanAddressRangeICMP(context.startAddress, context.endAddress, Recorder(state, ISP_ICMP, 0, -1));
   for (const TcpProbe &probe : TcpProbes(context))
   {
      if (state->cancelled())
         return;
      TCPScanAddressRange(context.startAddress, context.endAddress, probe.port, Recorder(state, ISP_TCP, probe.port, -1));
   }
   if (!(context.flags & ISF_SNMP))
      return;
   std::vector<std::wstring> communities = RangeScanCommunities(context.zoneUIN);
   for (uint16_t port : SnmpPorts(context.zoneUIN))
   {
      for (const std::wstring &community : communities)
      {
         std::string bytes = RangeScanCommunityBytes(community);
         for (int version : {SNMP_VERSION_1, SNMP_VERSION_2C})
         {
            if (state->cancelled())
               return;
            SNMPScanAddressRange(context.startAddress, context.endAddress, port, version, bytes.c_str(),
                                 Recorder(state, ISP_SNMP, port, static_cast<int16_t>(version)));
         }
      }
      if (state->cancelled())
         return;
      SNMPScanAddressRange(context.startAddress, context.endAddress, port, SNMP_VERSION_3, nullptr, Recorder(state, ISP_SNMP, port, 3));
   }
}

// The first failure of each probe bit, at most MAX_PROBE_FAILURES.
class ProbeFailures
{
 public:
   void note(uint32_t probe, uint32_t agentError)
   {
      if ((agentError == ERR_SUCCESS) || (m_failures.size() >= MAX_PROBE_FAILURES))
         return;
      for (const auto &failure : m_failures)
         if (failure.first == probe)
            return;
      m_failures.emplace_back(probe, agentError);
   }
   void report(const InteractiveScanContext &context, const Node &proxy) const
   {
      for (const auto &[probe, agentError] : m_failures)
      {
         ovlog_debug_tag(INTERACTIVE_SCAN_TAG, 4, L"ScanNetworkRangeInteractive: probe 0x%02X scan command on proxy node %ls [%u] failed (%ls)", probe,
                         proxy.getName(), proxy.getId(), AgentErrorCodeToText(agentError));
         if (context.onProbeError)
            context.onProbeError(probe, AgentErrorToRCC(agentError));
      }
   }

 private:
   std::vector<std::pair<uint32_t, uint32_t>> m_failures;
};

void ScanBlockViaProxy(InteractiveScanState *state, AgentConnection *connection, const InetAddress &first, const InetAddress &last,
                       ProbeFailures *failures)
{
   const InteractiveScanContext &context = state->context;
   if (state->cancelled())
      return;
   failures->note(ISP_ICMP, ScanRangeICMPViaProxy(connection, first, last, Recorder(state, ISP_ICMP, 0, -1)));
   for (const TcpProbe &probe : TcpProbes(context))
   {
      if (state->cancelled())
         return;
      failures->note(probe.probe, ScanRangeTCPViaProxy(connection, first, last, probe.port, Recorder(state, ISP_TCP, probe.port, -1)));
   }
   if (!(context.flags & ISF_SNMP))
      return;
   std::vector<std::wstring> communities = RangeScanCommunities(context.zoneUIN);
   for (uint16_t port : SnmpPorts(context.zoneUIN))
   {
      for (const std::wstring &community : communities)
      {
         for (int version : {0, 1})
         {
            if (state->cancelled())
               return;
            failures->note(ISP_SNMP, ScanRangeSNMPViaProxy(connection, first, last, port, version, community.c_str(),
                                                           Recorder(state, ISP_SNMP, port, static_cast<int16_t>(version))));
         }
      }
      if (state->cancelled())
         return;
      failures->note(ISP_SNMP, ScanRangeSNMPViaProxy(connection, first, last, port, 3, L"", Recorder(state, ISP_SNMP, port, 3)));
   }
}

void ScanViaProxy(InteractiveScanState *state, const Node &proxy, AgentConnectionEx *connection)
{
   const InteractiveScanContext &context = state->context;
   uint32_t from = context.startAddress.getAddressV4();
   uint32_t to = context.endAddress.getAddressV4();
   if (to < from)
      return;
   uint32_t blockSize = RangeScanBlockSize();
   uint64_t count = static_cast<uint64_t>(to) - from + 1;
   connection->setCommandTimeout(ProxyScanCommandTimeout(static_cast<uint32_t>(std::min<uint64_t>(count, blockSize)), blockSize));
   ProbeFailures failures;
   for (uint64_t start = from; (start <= to) && !state->cancelled(); start += blockSize)
   {
      uint64_t end = std::min<uint64_t>(start + blockSize - 1, to);
      ScanBlockViaProxy(state, connection, InetAddress(static_cast<uint32_t>(start)), InetAddress(static_cast<uint32_t>(end)), &failures);
   }
   if (!state->cancelled())
      failures.report(context, proxy);
}

// The zone's proxy, or none when the scan runs from the server.
uint32_t ZoneProxyId(int32_t zoneUIN)
{
   if (zoneUIN == 0)
      return 0;
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   return (zone != nullptr) ? zone->getProxyNodeId(nullptr, false) : 0;
}

bool NeedsVerification(const InteractiveScanState &state)
{
   return !state.cancelled() && (state.context.flags & (ISF_AGENT | ISF_MODBUS | ISF_ETHERNET_IP));
}

uint32_t RefuseScan(const InteractiveScanContext &context)
{
   if (context.onError)
      context.onError(RCC_PROXY_AGENT_CONNECT_FAILED);
   return 0;
}
} // namespace

uint32_t ScanNetworkRangeInteractive(const InteractiveScanContext &context)
{
   InteractiveScanState state(context);
   uint32_t proxyId = ZoneProxyId(context.zoneUIN);
   if (proxyId == 0)
   {
      ScanDirectly(&state);
      if (NeedsVerification(state))
         VerifyInteractiveScanProtocols(&state, nullptr, nullptr);
      return static_cast<uint32_t>(state.results.size());
   }

   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(INTERACTIVE_SCAN_TAG, 4, L"ScanNetworkRangeInteractive: zone %d proxy node [%u] not found", context.zoneUIN, proxyId);
      return RefuseScan(context);
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(INTERACTIVE_SCAN_TAG, 4, L"ScanNetworkRangeInteractive: cannot connect to zone %d proxy node [%u]", context.zoneUIN, proxyId);
      return RefuseScan(context);
   }
   ScanViaProxy(&state, *proxy, connection.get());
   if (NeedsVerification(state))
      VerifyInteractiveScanProtocols(&state, proxy, connection);
   return static_cast<uint32_t>(state.results.size());
}
