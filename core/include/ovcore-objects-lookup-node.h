// Lookups of nodes (and of a few other classes) by the identities they
// report: host name, SNMP system name, LLDP chassis identifier, bridge
// address, agent and hardware identifiers, device identifier and interface
// description. Each is a walk of one class index.
//
// Thread-safety: any thread; results are strong references or new arrays
// owned by the caller.
#pragma once

#include "ovcore-nodes-node.h"

#include <ovarray.h>

class Interface;
class MobileDevice;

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
// Identifier of the server's own node; 0 when there is none.
uint32_t FindLocalMgmtNode();

// Live device whose identifier equals deviceId exactly; empty for a null
// or empty one.
std::shared_ptr<MobileDevice> FindMobileDeviceByDeviceID(const wchar_t *deviceId);
// Live interface whose description equals description exactly; the flag
// does not change the result.
std::shared_ptr<Interface> FindInterfaceByDescription(const wchar_t *description, bool flag);
