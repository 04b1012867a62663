// The working state of one interactive range scan, shared by its two
// phases: the request and, under one mutex, the record of every answering
// IPv4 address. Lives on the stack of ScanNetworkRangeInteractive.
#pragma once

#include "ovcore-nodes-range-scan.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The port EtherNet/IP devices answer on, probed by both phases.
constexpr uint16_t ETHERNET_IP_PORT = 44818;

class Node;
class AgentConnectionEx;

struct InteractiveScanState
{
   const InteractiveScanContext &context;
   std::mutex lock;
   std::unordered_map<uint32_t, InteractiveScanRecord> results;

   explicit InteractiveScanState(const InteractiveScanContext &c) : context(c) {}
   bool cancelled() const { return context.isCancelled && context.isCancelled(); }
};

// Records one answer and tells the client the address's record as it now is.
void RecordInteractiveScanResponse(const InetAddress &address, uint32_t protocol, uint32_t responseTime, uint16_t port, int16_t snmpVersion,
                                   InteractiveScanState *state);

// Phase 2: confirms, on the pool "DISCOVERY", that an agent, a Modbus
// device or an EtherNet/IP device answers behind the TCP ports that phase 1
// found open; returns when every check is done. proxy is null for a scan
// from the server.
void VerifyInteractiveScanProtocols(InteractiveScanState *state, const std::shared_ptr<Node> &proxy,
                                    const std::shared_ptr<AgentConnectionEx> &proxyConnection);

// The zone's SNMP communities, then those of every zone.
std::vector<std::wstring> RangeScanCommunities(int32_t zoneUIN);
// A community as it goes on the wire: UTF-8, cut to SNMP's 255 bytes.
std::string RangeScanCommunityBytes(const std::wstring &community);
