// Stage 1's questions about a candidate address: does anything answer
// there (ICMP, agent, SNMP, SSH, directly or through the zone's proxy
// node), and what kind of device is it.
//
// Stored credentials go only where MayOfferStoredCredentials
// (ovcore-topology-discovery-credentials.h) lets them.
//
// Thread-safety: any thread; each call works on its own record.
#pragma once

#include "ovcore-topology-discovery-credentials.h"
#include "ovcore-topology-discovery-records.h"

#include <memory>

class AgentConnectionEx;
class Node;

// True when anything answered. Without the full check the probes run in
// order until one answers and nothing is recorded; with it every probe
// that is switched on runs and the record keeps what answered.
bool HostIsReachable(DiscoveredAddress *record, bool fullCheck);

// After a successful full probe: builds the record's filterData from what
// answered. A failed read leaves its field empty or its flag clear.
void CollectDiscoveredDeviceData(DiscoveredAddress *record);


// A connection to the agent at the address (port 4700 until set otherwise),
// offering no secret, through the proxy node when one is given: its tunnel,
// or else its agent. Time-outs and retries come from "Agent.*".
std::shared_ptr<AgentConnectionEx> AgentProbeConnection(const InetAddress &address, const std::shared_ptr<Node> &proxy);
