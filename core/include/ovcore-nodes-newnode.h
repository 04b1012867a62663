// The new-node procedure: every node the server creates at run time is
// described by a NewNodeData record and made by PollNewNode, which refuses
// an address the zone already knows, creates and inserts the node and binds
// it.
//
// So far the procedure only makes the node from the record (the settings
// of its access methods, proxies and credentials): it links the node below
// the subnet that holds its address (none when the zone has no such
// subnet; no subnet is created), and into the cluster when one is given,
// and publishes it. It honours no creation flag but the one that skips the
// duplicate check and the one that locks the SNMP settings, runs no
// configuration poll and posts no event yet.
//
// Thread-safety: PollNewNode runs on the caller's thread; two calls for the
// same address at the same moment may both pass the duplicate check.
#pragma once

#include "ovcore-classes-cluster.h"
#include "ovcore-nodes-node.h"

#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovsnmp-security.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <memory>

// Creation flag: make the node even when its address is already known.
#define NEW_NODE_NO_DUPLICATE_CHECK 0x0100

// Creation flag: the configuration poll keeps the SNMP settings given.
#define NEW_NODE_SNMP_SETTINGS_LOCKED 0x0080

struct NewNodeData
{
   // The defaults of every setting for the address, taken without its mask.
   explicit NewNodeData(const InetAddress &address);
   // Reads "name" (empty: the node is named after its address), "zoneUIN"
   // and "creationFlags" of a creation request.
   NewNodeData(json_t *request, const InetAddress &address);

   InetAddress ipAddr;
   MacAddress macAddr;
   wchar_t name[NObject::NAME_SIZE] = L"";
   int32_t zoneUIN = 0;
   uint32_t creationFlags = 0;
   uint16_t agentPort = 4700;
   uint16_t snmpPort = 161;
   uint16_t eipPort = 44818;
   InetAddress eipAddress;
   uint16_t modbusTcpPort = 502;
   uint16_t modbusUnitId = 255;
   uint32_t agentProxyId = 0;
   uint32_t snmpProxyId = 0;
   uint32_t eipProxyId = 0;
   uint32_t mqttProxyId = 0;
   uint32_t modbusProxyId = 0;
   uint32_t icmpProxyId = 0;
   uint32_t sshProxyId = 0;
   uint32_t vncProxyId = 0;
   uint32_t webServiceProxyId = 0;
   String sshLogin;
   String sshPassword;
   uint16_t sshPort = 22;
   uint32_t sshKeyId = 0;
   String vncPassword;
   uint16_t vncPort = 5900;
   String secret;
   // Null: the node gets the server's default community.
   std::unique_ptr<SNMP_SecurityContext> snmpSecurity;
   SNMP_Version snmpVersion = SNMP_VERSION_2C;
   uuid agentId;
   // The cluster the new node joins; none by default.
   std::shared_ptr<Cluster> cluster;
};

// The new node, or none with the reason in rcc: RCC_ADDRESS_IN_USE when a
// node of the zone has the address or it is the network address of a
// subnet of the zone. rcc may be null; it gets RCC_SUCCESS with a node.
std::shared_ptr<Node> PollNewNode(NewNodeData *data, uint32_t *rcc);
