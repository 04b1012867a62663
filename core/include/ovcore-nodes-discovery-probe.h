// Stage 1's questions about a candidate address: does anything answer
// there (ICMP, agent, SNMP, SSH, directly or through the zone's proxy
// node), and what kind of device is it.
//
// Stored credentials (shared secrets, communities, USM users, SSH logins)
// go only to addresses that the server found itself (ARP caches, routes,
// active discovery) or that lie inside the discovery filter address list:
// a trap, a syslog message or an agent registration can come from any
// host, which must not receive every secret by sending one.
//
// Thread-safety: any thread; each call works on its own record.
#pragma once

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

// Whether stored credentials may be offered to the record's address.
bool MayOfferStoredCredentials(const DiscoveredAddress &record);
// Whether an element of the discovery filter address list (type 2) holds
// the record's address in its zone; false for a missing or empty list.
bool IsInDiscoveryFilterRange(const DiscoveredAddress &record);

// A connection to the agent at the address (port 4700 until set otherwise),
// offering no secret, through the proxy node when one is given: its tunnel,
// or else its agent. Time-outs and retries come from "Agent.*".
std::shared_ptr<AgentConnectionEx> AgentProbeConnection(const InetAddress &address, const std::shared_ptr<Node> &proxy);
