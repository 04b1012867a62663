// Scans of address ranges that clients ask for: active discovery started by
// hand over a list of ranges, and the interactive scan of one IPv4 range
// whose answering addresses go back to the client as they are found, with
// no node created. Both scan through the nodes' proxies.
//
// Thread-safety: any thread. An interactive scan runs in the calling
// thread; its verification of agents, Modbus and EtherNet/IP devices runs
// on the pool "DISCOVERY" while the caller waits, so onResult may be called
// from several threads at once.
#pragma once

#include "ovcore-topology-address-lists.h"

#include <ovinetaddr.h>

#include <cstdint>
#include <functional>
#include <vector>

// Probes a client asks for; ICMP and the listed TCP ports are always probed.
#define ISF_AGENT 0x01
#define ISF_SNMP 0x02
#define ISF_MODBUS 0x10
#define ISF_ETHERNET_IP 0x20

// What an address answered; the same bits name a failing proxy probe.
#define ISP_ICMP 0x01
#define ISP_AGENT 0x02
#define ISP_SNMP 0x04
#define ISP_TCP 0x08
#define ISP_MODBUS 0x10
#define ISP_ETHERNET_IP 0x20

// What is known about one answering address.
struct InteractiveScanRecord
{
   uint32_t protocols = 0;
   uint32_t responseTime = 0; // ICMP round trip in milliseconds; 0 = not measured
   uint32_t nodeId = 0;       // existing node with the address in the zone; 0 = none
   uint16_t agentPort = 0;    // 0 = no agent
   int16_t snmpVersion = -1;  // 0 = 1, 1 = 2c, 3 = 3; negative = no SNMP
   std::vector<uint16_t> ports; // TCP ports that answered, in order of first answer
};

// The request, owned by the caller for the whole scan.
struct InteractiveScanContext
{
   InetAddress startAddress;
   InetAddress endAddress;
   int32_t zoneUIN = 0; // 0 = scan from the server
   uint32_t flags = 0;  // ISF_* bits
   std::vector<uint16_t> tcpPorts;
   // After every recorded answer, with the address's record as it now is.
   std::function<void(const InetAddress &, const InteractiveScanRecord &)> onResult;
   // Asked between probes; true stops the scan. May be empty.
   std::function<bool()> isCancelled;
   // The scan cannot run: the result code says why.
   std::function<void(uint32_t)> onError;
   // A scan command failed on the proxy node: (ISP_* probe bit, result code).
   std::function<void(uint32_t, uint32_t)> onProbeError;
};

// Scans the context's range to its end in the calling thread; returns the
// number of addresses that answered anything (0 when the scan could not run).
uint32_t ScanNetworkRangeInteractive(const InteractiveScanContext &context);

// Takes the list over: scans each range in turn, hands every answering
// address to discovery as a potential node, stops when server shutdown
// begins, and frees the list.
void RunManualActiveDiscovery(ObjectArray<InetAddressListElement> *ranges);

class NetObj;

// One answer of a discovery range scan: the address, its zone, the proxy
// node that saw it (null from the server), the round-trip time in
// milliseconds (0: not measured) and the probe ("ICMP", "SNMP" or "TCP").
typedef std::function<void(const InetAddress &address, int32_t zoneUIN, const NetObj *proxy, uint32_t responseTime, const wchar_t *probe)>
    RangeScanAnswer;

// Probes every address of an IPv4 element block by block, from the server
// or through the element's or its zone's proxy node: ICMP, then SNMP and
// TCP as "NetworkDiscovery.ActiveDiscovery.EnableSNMPProbing" and
// "EnableTCPProbing" say. A subnet element scans its hosts (both addresses
// of a /31, the one of a /32). Stops between blocks at server shutdown.
void ScanAddressRange(const InetAddressListElement &range, const RangeScanAnswer &answer);

// The answer of active discovery: logged, then offered to discovery as a
// potential node seen by the proxy (0 from the server).
void ProcessActiveDiscoveryResponse(const InetAddress &address, int32_t zoneUIN, const NetObj *proxy, uint32_t responseTime,
                                    const wchar_t *probe);
