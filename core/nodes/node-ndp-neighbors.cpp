// A node's NDP neighbours: each topology table entry names the local slot
// and port, the peer's address and, in its octet-string column, the peer's
// own slot and port.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-neighbor-mibs.h"
#include "ovcore-nodes-neighbor-values.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrvndd.h>

#include <memory>

#define DEBUG_TAG L"topology.ndp"

static uint16_t ReadRemoteSlotPort(SNMP_Transport *transport, const SNMP_ObjectId &peerOid)
{
   SNMP_ObjectId oid = peerOid;
   oid.changeElement(11, 3);
   oid.changeElement(12, 1);
   oid.changeElement(13, 1);
   SNMP_Variable *variable = nullptr;
   uint32_t rc = SnmpGetVariable(transport, oid, &variable);
   std::unique_ptr<SNMP_Variable> owner(variable);
   if ((rc != SNMP_ERR_SUCCESS) || (variable == nullptr) || (variable->getType() != ASN_OCTET_STRING))
      return 0;
   return NDPRemoteSlotPortFromValue(variable->getValue(), variable->getValueLength());
}

static std::shared_ptr<Interface> InterfaceAtSlotPort(const Node &node, uint32_t slot, uint32_t port)
{
   InterfacePhysicalLocation location;
   location.module = slot;
   location.port = port;
   return node.findInterfaceByLocation(location);
}

static uint32_t ReadNDPTopologyEntry(SNMP_Variable *variable, SNMP_Transport *transport, void *context)
{
   auto collection = static_cast<NeighborCollection *>(context);
   Node *node = collection->node;
   const SNMP_ObjectId &oid = variable->getName();
   uint32_t slot = oid.getElement(14);
   uint32_t port = oid.getElement(15);
   if ((slot == 0) && (port == 0))
      return SNMP_ERR_SUCCESS;
   InetAddress address;
   if (!NeighborIPv4FromValue(variable->getValue(), variable->getValueLength(), &address))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"NDP(%ls [%u]): peer address of %u bytes at %u.%u ignored", node->getName(), node->getId(),
                      static_cast<uint32_t>(variable->getValueLength()), slot, port);
      return SNMP_ERR_SUCCESS;
   }
   wchar_t addressText[64];
   address.toString(addressText);
   ovlog_debug_tag(DEBUG_TAG, 6, L"NDP(%ls [%u]): found peer at %u.%u IP address %ls", node->getName(), node->getId(), slot, port, addressText);
   std::shared_ptr<Node> remoteNode = FindNodeByIP(node->getZoneUIN(), address);
   if (remoteNode == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"NDP(%ls [%u]): node object for IP %ls not found", node->getName(), node->getId(), addressText);
      return SNMP_ERR_SUCCESS;
   }
   std::shared_ptr<Interface> localInterface = InterfaceAtSlotPort(*node, slot, port);
   ovlog_debug_tag(DEBUG_TAG, 6, L"NDP(%ls [%u]): remote node is %ls [%u], local interface object \"%ls\"", node->getName(), node->getId(),
                   remoteNode->getName(), remoteNode->getId(), (localInterface != nullptr) ? localInterface->getName() : L"(null)");
   if (localInterface == nullptr)
      return SNMP_ERR_SUCCESS;
   uint16_t remoteSlotPort = ReadRemoteSlotPort(transport, oid);
   ovlog_debug_tag(DEBUG_TAG, 6, L"NDP(%ls [%u]): remote slot/port is %04X", node->getName(), node->getId(), remoteSlotPort);
   if (remoteSlotPort == 0)
      return SNMP_ERR_SUCCESS;
   std::shared_ptr<Interface> remoteInterface = InterfaceAtSlotPort(*remoteNode, remoteSlotPort >> 8, remoteSlotPort & 0xFF);
   if (remoteInterface != nullptr)
   {
      LL_NEIGHBOR_INFO info = {localInterface->getIfIndex(), remoteInterface->getIfIndex(), remoteNode->getId(), true, LL_PROTO_NDP, false};
      collection->neighbors->addConnection(info);
   }
   return SNMP_ERR_SUCCESS;
}

void AddNDPNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   if (!(node->getCapabilities() & NC_IS_NDP))
      return;
   ovlog_debug_tag(DEBUG_TAG, 5, L"NDP: collecting topology information for node %ls [%u]", node->getName(), node->getId());
   NeighborCollection collection{node, neighbors};
   node->callSnmpEnumerate(L".1.3.6.1.4.1.45.1.6.13.2.1.1.3", ReadNDPTopologyEntry, &collection);
   ovlog_debug_tag(DEBUG_TAG, 5, L"NDP: finished collecting topology information for node %ls [%u]", node->getName(), node->getId());
}
