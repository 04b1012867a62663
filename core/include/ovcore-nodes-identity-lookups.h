// Lookups of nodes by the identities they report: host name, SNMP system
// name, LLDP chassis identifier, bridge address, agent and hardware
// identifiers. Each is a walk of the node index.
//
// Thread-safety: any thread; results are strong references or new arrays
// owned by the caller.
#pragma once

#include "ovcore-nodes-node.h"

#include <ovarray.h>

// Live nodes whose primary host name (upper-cased, cut to 255 characters)
// contains hostname (the same); with zoning on only nodes of the zone.
std::unique_ptr<SharedObjectArray<Node>> FindNodesByHostname(int32_t zoneUIN, const wchar_t *hostname);
// The node of that SNMP system name only when exactly one node has it;
// empty for a null or empty name.
std::shared_ptr<Node> FindNodeBySysName(const wchar_t *sysName);
// Case-sensitive.
std::shared_ptr<Node> FindNodeByLLDPId(const wchar_t *lldpId);
// A bridge whose 6-byte base address equals bridgeId.
std::shared_ptr<Node> FindNodeByBridgeId(const uint8_t *bridgeId);
// Empty for the null GUID.
std::shared_ptr<Node> FindNodeByAgentId(const uuid &agentId);
// Empty for an all-zero identifier.
std::shared_ptr<Node> FindNodeByHardwareId(const NodeHardwareId &hardwareId);
