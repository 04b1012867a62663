// The scan of one range: its bounds, the way it takes (directly, or through
// the element's or its zone's proxy) and the direct scan, block by block,
// with ICMP, then SNMP and TCP where enabled.
#include "active-discovery-scan.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-active-discovery.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-lookup-address.h"

#include <ovarray.h>
#include <ovsnmp-codes.h>
#include <ovsrvconsole.h>
#include <ovstrlist.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Communities longer than this are cut, as the SNMP library's buffers are.
constexpr size_t MAX_COMMUNITY_BYTES = 255;
constexpr uint16_t ETHERNET_IP_PORT = 44818;

// A subnet leaves out its own and its broadcast address, except a /31,
// whose two addresses are both hosts, and a /32, which is one host.
bool RangeBounds(const InetAddressListElement &range, uint32_t *first, uint32_t *last)
{
   InetAddress lastAddress = range.getLastAddress();
   *first = range.getFirstAddress().getAddressV4();
   *last = (lastAddress.getFamily() == AF_INET) ? lastAddress.getAddressV4() : 0;
   if ((range.getType() == INET_ADDRESS_LIST_SUBNET) && (range.getBaseAddress().getMaskBits() < 31))
   {
      (*first)++;
      (*last)--;
   }
   return *last >= *first;
}

std::vector<uint16_t> WithoutStoppedPorts(std::vector<uint16_t> ports, int32_t zoneUIN, bool tcp)
{
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      return ports;
   IntegerArray<uint16_t> tcpStops, udpStops;
   zone->getEffectivePortStopList(&tcpStops, &udpStops);
   const IntegerArray<uint16_t> &stops = tcp ? tcpStops : udpStops;
   ports.erase(std::remove_if(ports.begin(), ports.end(), [&](uint16_t port) { return stops.contains(port); }), ports.end());
   return ports;
}

void ScanBlockSNMP(uint32_t first, uint32_t last, const AnswerSink &sink)
{
   ConsoleDebugPrintf(sink.console, ACTIVE_DISCOVERY_TAG, 5, L"Starting SNMP check on range %ls", RangeBoundsText(first, last).c_str());
   std::vector<std::string> communities;
   for (const std::wstring &community : RangeScanCommunities())
      communities.push_back(WideToUTF8(community.c_str()).substr(0, MAX_COMMUNITY_BYTES));
   RangeProbeAnswer answer = sink.as(L"SNMP");
   InetAddress from(first), to(last);
   for (uint16_t port : RangeScanSnmpPorts(sink.zoneUIN))
   {
      for (const std::string &community : communities)
      {
         for (int version : {SNMP_VERSION_1, SNMP_VERSION_2C})
         {
            if (IsShutdownInProgress())
               return;
            SNMPScanAddressRange(from, to, port, version, community.c_str(), answer);
         }
      }
      if (IsShutdownInProgress())
         return;
      SNMPScanAddressRange(from, to, port, SNMP_VERSION_3, nullptr, answer);
   }
}

void ScanBlockTCP(uint32_t first, uint32_t last, const AnswerSink &sink)
{
   ConsoleDebugPrintf(sink.console, ACTIVE_DISCOVERY_TAG, 5, L"Starting TCP check on range %ls", RangeBoundsText(first, last).c_str());
   RangeProbeAnswer answer = sink.as(L"TCP");
   for (uint16_t port : RangeScanTcpPorts(sink.zoneUIN))
   {
      if (IsShutdownInProgress())
         return;
      TCPScanAddressRange(InetAddress(first), InetAddress(last), port, answer);
   }
}

// Answers keep the element's zone: the range lies in that zone even when
// the server reaches it without a proxy.
void ScanRangeDirectly(uint32_t first, uint32_t last, const wchar_t *rangeText, int32_t zoneUIN, const RangeScanSettings &settings,
                       ActiveDiscoveryCallback callback, ServerConsole *console, void *context)
{
   ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Starting active discovery check on range %ls (snmp=%ls tcp=%ls bs=%u delay=%u)",
                      rangeText, SwitchText(settings.snmpProbing), SwitchText(settings.tcpProbing), settings.blockSize,
                      settings.interBlockDelay);
   AnswerSink sink{callback, zoneUIN, nullptr, console, context};
   RangeProbeAnswer icmpAnswer = sink.as(L"ICMP");
   ForEachRangeBlock(first, last, settings,
                     [&](uint32_t blockFirst, uint32_t blockLast)
                     {
                        ScanAddressRangeICMP(InetAddress(blockFirst), InetAddress(blockLast), icmpAnswer);
                        if (settings.snmpProbing && !IsShutdownInProgress())
                           ScanBlockSNMP(blockFirst, blockLast, sink);
                        if (settings.tcpProbing && !IsShutdownInProgress())
                           ScanBlockTCP(blockFirst, blockLast, sink);
                     });
   ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Finished active discovery check on range %ls", rangeText);
}
} // namespace

RangeScanSettings ReadRangeScanSettings()
{
   RangeScanSettings settings;
   settings.blockSize = RangeScanBlockSize();
   settings.interBlockDelay = ConfigReadULong(L"NetworkDiscovery.ActiveDiscovery.InterBlockDelay", 0);
   settings.snmpProbing = ConfigReadBoolean(L"NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing", true);
   settings.tcpProbing = ConfigReadBoolean(L"NetworkDiscovery.ActiveDiscovery.EnableTCPProbing", false);
   return settings;
}

std::vector<uint16_t> RangeScanSnmpPorts(int32_t zoneUIN)
{
   return WithoutStoppedPorts(GetWellKnownPorts(L"snmp", 0), zoneUIN, false);
}

std::vector<uint16_t> RangeScanTcpPorts(int32_t zoneUIN)
{
   std::vector<uint16_t> ports = GetWellKnownPorts(L"agent", 0);
   std::vector<uint16_t> ssh = GetWellKnownPorts(L"ssh", 0);
   ports.insert(ports.end(), ssh.begin(), ssh.end());
   ports.push_back(ETHERNET_IP_PORT);
   return WithoutStoppedPorts(std::move(ports), zoneUIN, true);
}

std::vector<std::wstring> RangeScanCommunities()
{
   std::unique_ptr<StringList> list(GetSnmpCommunities(0));
   std::vector<std::wstring> communities;
   if (list != nullptr)
      for (int i = 0; i < list->size(); i++)
         communities.emplace_back(list->get(i));
   return communities;
}

std::wstring RangeBoundsText(uint32_t first, uint32_t last)
{
   return std::wstring(InetAddress(first).toString().cstr()) + L" - " + InetAddress(last).toString().cstr();
}

void ScanAddressRange(const InetAddressListElement &range, ActiveDiscoveryCallback callback, ServerConsole *console, void *context)
{
   String rangeText = range.toString();
   if (range.getBaseAddress().getFamily() != AF_INET)
   {
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Active discovery on range %ls skipped - only IPv4 ranges supported",
                         rangeText.cstr());
      return;
   }
   uint32_t first, last;
   if (!RangeBounds(range, &first, &last))
   {
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Invalid address range %ls", rangeText.cstr());
      return;
   }
   RangeScanSettings settings = ReadRangeScanSettings();
   int32_t zoneUIN = range.getZoneUIN();
   if (range.getProxyId() != 0)
   {
      ScanRangeViaProxy(range.getProxyId(), first, last, rangeText, zoneUIN, settings, callback, console, context);
      return;
   }
   if (zoneUIN != 0)
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
      if (zone == nullptr)
      {
         ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4, L"Invalid zone UIN for address range %ls", rangeText.cstr());
         return;
      }
      if (!zone->getAllProxyNodes().isEmpty())
      {
         ScanRangeViaProxy(zone->getProxyNodeId(nullptr, false), first, last, rangeText, zoneUIN, settings, callback, console, context);
         return;
      }
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 4,
                         L"Zone %ls [uin=%d] has no proxy nodes configured, using direct scan for address range %ls", zone->getName(),
                         zoneUIN, rangeText.cstr());
   }
   ScanRangeDirectly(first, last, rangeText, zoneUIN, settings, callback, console, context);
}
