// The discovery scan of one address range (SCAN on the console, active
// discovery started by a client): ICMP, SNMP and TCP probes block by block
// from the server or through a proxy node, each answering address handed
// to the caller with the zone and proxy that saw it.
#include "range-scan-state.h"

#include "ovcore-classes-zone.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-discovery.h"
#include "ovcore-topology-range-probes.h"
#include "ovcore-nodes-range-scan.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsnmp-codes.h>
#include <ovstrlist.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#define DISCOVERY_SCAN_TAG L"poll.discovery"

namespace
{
struct ScanBounds
{
   uint32_t first;
   uint32_t last;
};

// A subnet's hosts: without its own and broadcast address, so that a /31
// and a /32 have none. Counted in 64 bits, so that a /32 at either end of
// the IPv4 space comes out empty instead of wrapping round to all of it.
bool RangeBounds(const InetAddressListElement &range, ScanBounds *bounds)
{
   int64_t first, last;
   if (range.getType() != INET_ADDRESS_LIST_SUBNET)
   {
      first = range.getBaseAddress().getAddressV4();
      last = range.getEndAddress().getAddressV4();
   }
   else
   {
      first = static_cast<int64_t>(range.getFirstAddress().getAddressV4()) + 1;
      last = static_cast<int64_t>(range.getLastAddress().getAddressV4()) - 1;
   }
   if (last < first)
      return false;
   bounds->first = static_cast<uint32_t>(first);
   bounds->last = static_cast<uint32_t>(last);
   return true;
}

// Settings read once per range.
struct ScanSettings
{
   uint32_t blockSize;
   uint32_t delay;
   bool snmp;
   bool tcp;
};

ScanSettings ReadScanSettings()
{
   return ScanSettings{RangeScanBlockSize(), ConfigReadULong(L"NetworkDiscovery.ActiveDiscovery.InterBlockDelay", 0),
                       ConfigReadBoolean(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", true),
                       ConfigReadBoolean(L"NetworkDiscovery.ActiveDiscovery.EnableTCPProbing", false)};
}

// Zone 0's lists without the ports the element's zone blocks.
std::vector<uint16_t> AllowedPorts(const std::vector<const wchar_t *> &tags, const Zone *zone, bool tcp)
{
   std::vector<uint16_t> ports;
   for (const wchar_t *tag : tags)
      for (uint16_t port : GetWellKnownPorts(tag, 0))
         ports.push_back(port);
   if (tcp)
      ports.push_back(ETHERNET_IP_PORT);
   if (zone != nullptr)
      ports.erase(std::remove_if(ports.begin(), ports.end(), [&](uint16_t port) { return zone->isPortBlocked(port, tcp); }), ports.end());
   return ports;
}

// The probes of one block, direct or through a proxy connection.
class BlockProbes
{
 public:
   BlockProbes(const ScanSettings &settings, const Zone *zone, AgentConnection *proxyConnection, const NetObj *proxy, int32_t zoneUIN,
               const RangeScanAnswer &answer)
       : m_settings(settings), m_connection(proxyConnection), m_proxy(proxy), m_zoneUIN(zoneUIN), m_answer(answer),
         m_snmpPorts(AllowedPorts({L"snmp"}, zone, false)), m_tcpPorts(AllowedPorts({L"agent", L"ssh"}, zone, true)),
         m_communities(RangeScanCommunities(0))
   {
   }

   void scan(const InetAddress &first, const InetAddress &last)
   {
      if (m_connection != nullptr)
         ScanRangeICMPViaProxy(m_connection, first, last, reporter(L"ICMP"));
      else
         ScanAddressRangeICMP(first, last, reporter(L"ICMP"));
      if (m_settings.snmp && !IsShutdownInProgress())
      {
         logProbeStart(L"SNMP", first, last, true);
         scanSnmp(first, last);
      }
      if (m_settings.tcp && !IsShutdownInProgress())
      {
         logProbeStart(L"TCP", first, last, false);
         scanTcp(first, last);
      }
   }

 private:
   RangeProbeAnswer reporter(const wchar_t *probe) const
   {
      return [this, probe](const InetAddress &address, uint32_t rtt) { m_answer(address, m_zoneUIN, m_proxy, rtt, probe); };
   }

   // The SNMP line through a proxy also gives the settings, which the
   // proxy's own log does not show.
   void logProbeStart(const wchar_t *probe, const InetAddress &first, const InetAddress &last, bool withSettings) const
   {
      if (ovlog_get_debug_level_tag(DISCOVERY_SCAN_TAG) < 5)
         return;
      StringBuffer line;
      line.appendFormattedString(L"Starting %ls check on range %ls - %ls", probe, first.toString().cstr(), last.toString().cstr());
      if (m_proxy == nullptr)
      {
         ovlog_debug_tag(DISCOVERY_SCAN_TAG, 5, L"%ls", line.cstr());
         return;
      }
      line.appendFormattedString(L" via proxy %ls [%u]", m_proxy->getName(), m_proxy->getId());
      if (withSettings)
         line.appendFormattedString(L" (snmp=%ls tcp=%ls bs=%u delay=%u)", m_settings.snmp ? L"true" : L"false",
                                    m_settings.tcp ? L"true" : L"false", m_settings.blockSize, m_settings.delay);
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 5, L"%ls", line.cstr());
   }

   void scanSnmp(const InetAddress &first, const InetAddress &last)
   {
      for (uint16_t port : m_snmpPorts)
      {
         for (const std::wstring &community : m_communities)
         {
            std::string bytes = RangeScanCommunityBytes(community);
            for (int version : {SNMP_VERSION_1, SNMP_VERSION_2C})
            {
               if (IsShutdownInProgress())
                  return;
               if (m_connection != nullptr)
                  ScanRangeSNMPViaProxy(m_connection, first, last, port, version, community.c_str(), reporter(L"SNMP"));
               else
                  SNMPScanAddressRange(first, last, port, version, bytes.c_str(), reporter(L"SNMP"));
            }
         }
         if (IsShutdownInProgress())
            return;
         if (m_connection != nullptr)
            ScanRangeSNMPViaProxy(m_connection, first, last, port, SNMP_VERSION_3, L"", reporter(L"SNMP"));
         else
            SNMPScanAddressRange(first, last, port, SNMP_VERSION_3, nullptr, reporter(L"SNMP"));
      }
   }

   void scanTcp(const InetAddress &first, const InetAddress &last)
   {
      for (uint16_t port : m_tcpPorts)
      {
         if (IsShutdownInProgress())
            return;
         if (m_connection != nullptr)
            ScanRangeTCPViaProxy(m_connection, first, last, port, reporter(L"TCP"));
         else
            TCPScanAddressRange(first, last, port, reporter(L"TCP"));
      }
   }

   const ScanSettings &m_settings;
   AgentConnection *m_connection;
   const NetObj *m_proxy;
   int32_t m_zoneUIN;
   const RangeScanAnswer &m_answer;
   std::vector<uint16_t> m_snmpPorts;
   std::vector<uint16_t> m_tcpPorts;
   std::vector<std::wstring> m_communities;
};

void ScanBlocks(const ScanBounds &bounds, const ScanSettings &settings, BlockProbes &probes)
{
   for (uint64_t start = bounds.first; (start <= bounds.last) && !IsShutdownInProgress(); start += settings.blockSize)
   {
      if (settings.delay != 0)
         ThreadSleepMs(settings.delay);
      uint64_t end = std::min<uint64_t>(start + settings.blockSize - 1, bounds.last);
      probes.scan(InetAddress(static_cast<uint32_t>(start)), InetAddress(static_cast<uint32_t>(end)));
   }
}

void ScanThroughProxy(const InetAddressListElement &range, const ScanBounds &bounds, const ScanSettings &settings, uint32_t proxyId,
                      const Zone *zone, const RangeScanAnswer &answer)
{
   String text = range.toString();
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Cannot find zone proxy node for address range %ls", text.cstr());
      return;
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Cannot connect to proxy agent for address range %ls", text.cstr());
      return;
   }
   connection->setCommandTimeout(ProxyScanCommandTimeout(bounds.last - bounds.first + 1, settings.blockSize));
   ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Starting active discovery check on range %ls via proxy %ls [%u]", text.cstr(), proxy->getName(),
                   proxy->getId());
   BlockProbes probes(settings, zone, connection.get(), proxy.get(), range.getZoneUIN(), answer);
   ScanBlocks(bounds, settings, probes);
   ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Finished active discovery check on range %ls via proxy %ls [%u]", text.cstr(), proxy->getName(),
                   proxy->getId());
}

// Direct answers keep the element's zone: a zone without proxy is still
// the zone its addresses belong to.
void ScanFromServer(const InetAddressListElement &range, const ScanBounds &bounds, const ScanSettings &settings, const Zone *zone,
                    const RangeScanAnswer &answer)
{
   String text = range.toString();
   ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Starting active discovery check on range %ls (snmp=%ls tcp=%ls bs=%u delay=%u)", text.cstr(),
                   settings.snmp ? L"true" : L"false", settings.tcp ? L"true" : L"false", settings.blockSize, settings.delay);
   BlockProbes probes(settings, zone, nullptr, nullptr, range.getZoneUIN(), answer);
   ScanBlocks(bounds, settings, probes);
   ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Finished active discovery check on range %ls", text.cstr());
}
} // namespace

void ScanAddressRange(const InetAddressListElement &range, const RangeScanAnswer &answer)
{
   String text = range.toString();
   if (range.getBaseAddress().getFamily() != AF_INET)
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Active discovery on range %ls skipped - only IPv4 ranges supported", text.cstr());
      return;
   }
   ScanBounds bounds;
   if (!RangeBounds(range, &bounds))
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Invalid address range %ls", text.cstr());
      return;
   }
   ScanSettings settings = ReadScanSettings();
   std::shared_ptr<Zone> zone = (range.getZoneUIN() != 0) ? FindZoneByUIN(range.getZoneUIN()) : nullptr;
   if (range.getProxyId() != 0)
   {
      ScanThroughProxy(range, bounds, settings, range.getProxyId(), zone.get(), answer);
      return;
   }
   if (range.getZoneUIN() == 0)
   {
      ScanFromServer(range, bounds, settings, nullptr, answer);
      return;
   }
   if (zone == nullptr)
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Invalid zone UIN for address range %ls", text.cstr());
      return;
   }
   if (zone->getAllProxyNodes().size() == 0)
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Zone %ls [uin=%d] has no proxy nodes configured, using direct scan for address range %ls", zone->getName(),
                      range.getZoneUIN(), text.cstr());
      ScanFromServer(range, bounds, settings, zone.get(), answer);
      return;
   }
   ScanThroughProxy(range, bounds, settings, zone->getProxyNodeId(nullptr, false), zone.get(), answer);
}

void ProcessActiveDiscoveryResponse(const InetAddress &address, int32_t zoneUIN, const NetObj *proxy, uint32_t, const wchar_t *probe)
{
   String text = address.toString();
   if (proxy != nullptr)
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 5, L"Active discovery - node %ls responded to %ls probe via proxy %ls [%u]", text.cstr(), probe,
                      proxy->getName(), proxy->getId());
   else
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 5, L"Active discovery - node %ls responded to %ls probe", text.cstr(), probe);
   CheckPotentialNode(address, zoneUIN, DA_SRC_ACTIVE_DISCOVERY, (proxy != nullptr) ? proxy->getId() : 0);
}

void RunManualActiveDiscovery(ObjectArray<InetAddressListElement> *ranges)
{
   std::unique_ptr<ObjectArray<InetAddressListElement>> owned(ranges);
   for (int i = 0; (i < owned->size()) && !IsShutdownInProgress(); i++)
   {
      ovlog_debug_tag(DISCOVERY_SCAN_TAG, 4, L"Manual active discovery of %ls", owned->get(i)->toString().cstr());
      ScanAddressRange(*owned->get(i), ProcessActiveDiscoveryResponse);
   }
}
