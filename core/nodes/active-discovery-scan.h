// What the direct and the proxy scans of a range share: the settings read
// when a range starts, the walk over its blocks and the probe lists.
#pragma once

#include "ovcore-nodes-active-discovery.h"
#include "ovcore-topology-range-probes.h"

#include <ovshutdown.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#define ACTIVE_DISCOVERY_TAG L"poll.discovery"

struct RangeScanSettings
{
   uint32_t blockSize;       // at least 1
   uint32_t interBlockDelay; // milliseconds
   bool snmpProbing;
   bool tcpProbing;
};

RangeScanSettings ReadRangeScanSettings();

// Where the answers of one scan go: each probe's answers carry its protocol.
struct AnswerSink
{
   ActiveDiscoveryCallback callback;
   int32_t zoneUIN;
   const Node *proxy; // null for a direct scan
   ServerConsole *console;
   void *context;

   RangeProbeAnswer as(const wchar_t *protocol) const
   {
      return [this, protocol](const InetAddress &address, uint32_t rttMs)
      { callback(address, zoneUIN, proxy, rttMs, protocol, console, context); };
   }
};

// A probing switch as the log lines show it.
inline const wchar_t *SwitchText(bool on)
{
   return on ? L"true" : L"false";
}

// Calls scanBlock(first, last) for each block of first..last (IPv4, host
// order) after the inter-block delay; stops at shutdown and after the block
// that holds the range's last address, 255.255.255.255 included.
template <typename F> void ForEachRangeBlock(uint32_t first, uint32_t last, const RangeScanSettings &settings, F scanBlock)
{
   uint64_t start = first;
   while ((start <= last) && !IsShutdownInProgress())
   {
      if ((settings.interBlockDelay != 0) && SleepAndCheckForShutdownEx(settings.interBlockDelay))
         return;
      uint64_t end = std::min<uint64_t>(start + settings.blockSize - 1, last);
      scanBlock(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
      start = end + 1;
   }
}

// The SNMP ports of zone 0 without the UDP ports the zone stops, and the
// agent, SSH and EtherNet/IP ports of zone 0 without the TCP ports it stops.
std::vector<uint16_t> RangeScanSnmpPorts(int32_t zoneUIN);
std::vector<uint16_t> RangeScanTcpPorts(int32_t zoneUIN);
// The communities of zone 0, in order.
std::vector<std::wstring> RangeScanCommunities();

// Scans first..last (host order) through the proxy node, answers in the zone.
void ScanRangeViaProxy(uint32_t proxyId, uint32_t first, uint32_t last, const wchar_t *rangeText, int32_t zoneUIN,
                       const RangeScanSettings &settings, ActiveDiscoveryCallback callback, ServerConsole *console, void *context);

// "a.b.c.d - a.b.c.d" of two host-order addresses.
std::wstring RangeBoundsText(uint32_t first, uint32_t last);
