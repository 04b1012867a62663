// Scans of address ranges that clients ask for: active discovery started by
// hand over a list of ranges, and the interactive scan of one IPv4 range
// whose hosts go back to the client as they are found.
//
// Manual active discovery scans its ranges for real (defined with the
// active discovery thread, core/nodes). The interactive scan's probes are
// not built yet: it answers from the hosts a test has set with
// SetNetworkScanCannedAnswer, and without one reports RCC_NOT_IMPLEMENTED
// through its error callback.
//
// Thread-safety: any thread. A scan copies the canned answer under its lock
// when it starts and runs without the lock, so callbacks may take their time.
#pragma once

#include "ovcore-topology-address-lists.h"

#include <ovinetaddr.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// One responding host of an interactive scan.
struct NetworkScanRecord
{
   uint32_t flags = 0;
   uint32_t nodeId = 0;       // existing node with the address; 0 = none
   uint32_t responseTime = 0; // 0 = not measured
   uint16_t agentPort = 0;    // 0 = no agent
   int16_t snmpVersion = -1;  // negative = no SNMP
   std::vector<uint16_t> openTcpPorts;
};

// What the caller of an interactive scan owns for its whole run.
struct NetworkScanContext
{
   InetAddress rangeStart;
   InetAddress rangeEnd;
   int32_t zoneUIN = 0;
   uint32_t probeFlags = 0; // selects the probe kinds, passed through as the client sent it
   std::vector<uint16_t> tcpPorts;
   std::function<void(const InetAddress &, const NetworkScanRecord &)> hostFound;
   // Asked between steps; true stops the scan.
   std::function<bool()> isCancelled;
   // The scan cannot run: the result code says why.
   std::function<void(uint32_t)> reportError;
   // A probe scan command failed on the proxy node: (probe code, result code).
   std::function<void(uint32_t, uint32_t)> reportProbeFailure;
};

// Scans the context's range on the calling thread; returns the number of
// hosts reported through hostFound.
uint32_t ScanNetworkRangeInteractive(const NetworkScanContext &context);

// Takes the list over: scans each range in turn, hands every responding
// address to discovery as a potential node, stops when server shutdown
// begins, and frees the list (core/nodes/active-discovery-thread.cpp).
void RunManualActiveDiscovery(ObjectArray<InetAddressListElement> *ranges);

// Stands in for the probes until they are built.
struct NetworkScanCannedAnswer
{
   // Reported in this order when inside the scanned range.
   std::vector<std::pair<InetAddress, NetworkScanRecord>> hosts;
   // (probe code, agent error code) reported by every interactive scan.
   std::vector<std::pair<uint32_t, uint32_t>> probeFailures;
   // Non-zero: interactive scans report it and scan nothing.
   uint32_t error = 0;
   // Told of every range an interactive scan starts: first, last address, zone UIN.
   std::function<void(const InetAddress &, const InetAddress &, int32_t)> rangeScanned;
};

// Replaces the canned answer; null removes it.
void SetNetworkScanCannedAnswer(const NetworkScanCannedAnswer *answer);
