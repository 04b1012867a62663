// The new-node procedure: every node the server creates at run time is
// described by a NewNodeData record and made by PollNewNode, which refuses
// an address the zone already knows, creates and inserts the node, applies
// the creation options, runs its first configuration poll when asked,
// publishes it and posts SYS_NODE_ADDED.
//
// The node is linked below the subnet that holds its address (none when the
// zone has no such subnet; no subnet is created), as its first
// configuration poll would find it, and into the cluster when one is given.
//
// Thread-safety: PollNewNode runs on the caller's thread. A per-zone lock
// covers the duplicate check and the insertion, so two calls for one
// address at the same moment make one node.
#pragma once

#include "ovcore-classes-cluster.h"
#include "ovcore-topology-discovery-records.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsnmp-security.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

class Node;
class OVCPMessage;

#include <memory>
#include <optional>

// Creation flags: the node's polls of one protocol are disabled.
#define NEW_NODE_DISABLE_ICMP 0x0001
#define NEW_NODE_DISABLE_AGENT 0x0002
#define NEW_NODE_DISABLE_SNMP 0x0004
// The node is made unmanaged, bound to its subnet and given an interface
// for its address at once.
#define NEW_NODE_CREATE_UNMANAGED 0x0008
// The node enters maintenance at once.
#define NEW_NODE_ENTER_MAINTENANCE 0x0010
// The node becomes a proxy of its zone (with zoning on).
#define NEW_NODE_AS_ZONE_PROXY 0x0020
#define NEW_NODE_DISABLE_ETHERNET_IP 0x0040
// The configuration poll keeps the SNMP settings given.
#define NEW_NODE_SNMP_SETTINGS_LOCKED 0x0080
// Make the node even when its address is already known; it becomes an
// external gateway, kept out of the zone's address index.
#define NEW_NODE_NO_DUPLICATE_CHECK 0x0100
#define NEW_NODE_DISABLE_SSH 0x0200
#define NEW_NODE_DISABLE_MODBUS_TCP 0x0400
#define NEW_NODE_DISABLE_VNC 0x0800

// How a node came to be, as SYS_NODE_ADDED reports it.
enum NodeOrigin : uint32_t
{
   NODE_ORIGIN_MANUAL = 0,
   NODE_ORIGIN_NETWORK_DISCOVERY = 1,
   NODE_ORIGIN_AGENT_TUNNEL = 2
};

struct NewNodeData
{
   // The defaults of every setting for the address, mask included, as
   // discovery finds it.
   explicit NewNodeData(const InetAddress &address);
   NewNodeData(const InetAddress &address, const MacAddress &mac);
   // A client's creation request: the address without its mask, every
   // setting from the message (a missing field gives 0 or empty).
   NewNodeData(const OVCPMessage &request, const InetAddress &address);
   // A JSON creation request: the address without its mask, a missing key
   // gives the default and a text key that is no string the empty text (an
   // empty name: the node is named after its address).
   NewNodeData(json_t *request, const InetAddress &address);

   InetAddress ipAddr;
   MacAddress macAddr;
   wchar_t name[NObject::NAME_SIZE] = L"";
   int32_t zoneUIN = 0;
   uint32_t creationFlags = 0;
   uint16_t agentPort = 4700;
   uint16_t snmpPort = 161;
   uint16_t etherNetIpPort = 44818;
   InetAddress etherNetIpAddress;
   uint16_t modbusTcpPort = 502;
   uint16_t modbusUnitId = 255;
   uint32_t agentProxy = 0;
   uint32_t snmpProxy = 0;
   uint32_t etherNetIpProxy = 0;
   uint32_t mqttProxy = 0;
   uint32_t modbusProxy = 0;
   uint32_t icmpProxy = 0;
   uint32_t sshProxy = 0;
   uint32_t vncProxy = 0;
   uint32_t webServiceProxy = 0;
   String sshLogin;
   String sshPassword;
   uint16_t sshPort = 22;
   uint32_t sshKeyId = 0;
   String vncPassword;
   uint16_t vncPort = 5900;
   String agentSecret;
   // Null: the node gets the server's default community.
   std::unique_ptr<SNMP_SecurityContext> snmpSecurity;
   SNMP_Version snmpVersion = SNMP_VERSION_2C;
   uuid agentId;
   // The cluster the new node joins; none by default.
   std::shared_ptr<Cluster> cluster;
   // Runs the first configuration poll inside PollNewNode.
   bool doConfPoll = false;
   // Where discovery found the address; the node keeps it
   // (Node::setDiscoverySource). None for a node made otherwise.
   std::optional<DiscoveredAddressSourceType> discoverySource;
   NodeOrigin origin = NODE_ORIGIN_MANUAL;
};

// The new node, or none with the reason in rcc: RCC_ADDRESS_IN_USE when a
// node of the zone has the address or it is the network address of a
// subnet of the zone. rcc may be null; it gets RCC_SUCCESS with a node.
// A discovered node takes its reverse DNS name as primary host name when
// "NetworkDiscovery.UseDNSNameForDiscoveredNodes" is set and the name
// resolves back to its address.
std::shared_ptr<Node> PollNewNode(NewNodeData *data, uint32_t *rcc);
