// A node's CDP neighbours: each cache entry's remote address names the
// remote node and its device port names the remote interface.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-neighbor-mibs.h"
#include "ovcore-nodes-neighbor-values.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovsnmp-request.h>

#include <memory>

// Turns a node's CDP cache into link-layer neighbour records. AddCDPNeighbors() walks the column
// of remote addresses, and ReadCDPCacheEntry() handles each value: it finds the remote node by
// address, fetches the matching device port with a second request, and finds the interface of that
// name. Only an entry that passes all these steps is added to the collection, which reaches the
// callback through its context pointer.
#define DEBUG_TAG L"topology.cdp"

// cdpCacheDevicePort of an entry: its cdpCacheAddress OID with the column
// sub-identifier changed.
#define CDP_ADDRESS_COLUMN_INDEX 13
// Elements count from 0, so in .1.3.6.1.4.1.9.9.23.1.2.1.1.4.3.1 element 13 is the 4. Changing it
// to 7 gives the port of the same entry, because the trailing index 3.1 stays as it is.
#define CDP_DEVICE_PORT_COLUMN 7

static uint32_t ReadCDPCacheEntry(SNMP_Variable *variable, SNMP_Transport *transport, void *context)
{
   auto collection = static_cast<NeighborCollection *>(context);
   Node *node = collection->node;
   InetAddress address;
   // An entry that can't be matched reports success, so that one unknown neighbour does not count
   // as an error of the walk.
   if (!NeighborIPv4FromValue(variable->getValue(), variable->getValueLength(), &address))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"CDP(%ls [%u]): remote address of %u bytes ignored", node->getName(), node->getId(),
                      static_cast<uint32_t>(variable->getValueLength()));
      return SNMP_ERR_SUCCESS;
   }
   wchar_t addressText[64];
   address.toString(addressText);
   ovlog_debug_tag(DEBUG_TAG, 6, L"CDP(%ls [%u]): remote IP address %ls", node->getName(), node->getId(), addressText);
   // The address is looked up in the zone of the node being read, as the same address may belong
   // to another node in another zone.
   std::shared_ptr<Node> remoteNode = FindNodeByIP(node->getZoneUIN(), address);
   if (remoteNode == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"CDP(%ls [%u]): node object for remote IP %ls not found", node->getName(), node->getId(), addressText);
      return SNMP_ERR_SUCCESS;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"CDP(%ls [%u]): remote node is %ls [%u]", node->getName(), node->getId(), remoteNode->getName(),
                   remoteNode->getId());

   SNMP_ObjectId portOid = variable->getName();
   portOid.changeElement(CDP_ADDRESS_COLUMN_INDEX, CDP_DEVICE_PORT_COLUMN);
   SNMP_Variable *port = nullptr;
   uint32_t rc = SnmpGetVariable(transport, portOid, &port);
   // Takes ownership before the result is checked, so the variable is freed on each return below.
   std::unique_ptr<SNMP_Variable> portOwner(port);
   if ((rc != SNMP_ERR_SUCCESS) || (port == nullptr))
      return rc;
   String portName = port->getValueAsString().substring(0, 127);
   ovlog_debug_tag(DEBUG_TAG, 6, L"CDP(%ls [%u]): remote port is \"%ls\"", node->getName(), node->getId(), portName.cstr());
   std::shared_ptr<Interface> remoteInterface = remoteNode->findInterfaceByName(portName.cstr());
   if (remoteInterface == nullptr)
      return SNMP_ERR_SUCCESS;
   ovlog_debug_tag(DEBUG_TAG, 6, L"CDP(%ls [%u]): remote interface object is %ls [%d]", node->getName(), node->getId(),
                   remoteInterface->getName(), remoteInterface->getId());
   const SNMP_ObjectId &oid = variable->getName();
   // The last but one element of the OID is the local interface index: 3 for an entry ending in
   // .4.3.1, where the final 1 tells apart neighbours on that interface.
   LL_NEIGHBOR_INFO info = {oid.getElement(oid.length() - 2), remoteInterface->getIfIndex(), remoteNode->getId(), true, LL_PROTO_CDP, false};
   collection->neighbors->addConnection(info);
   return SNMP_ERR_SUCCESS;
}

void AddCDPNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   if (!(node->getCapabilities() & NC_IS_CDP))
      return;
   ovlog_debug_tag(DEBUG_TAG, 5, L"CDP: collecting topology information for node %ls [%u]", node->getName(), node->getId());
   NeighborCollection collection{node, neighbors};
   node->callSnmpEnumerate(L".1.3.6.1.4.1.9.9.23.1.2.1.1.4", ReadCDPCacheEntry, &collection);
   ovlog_debug_tag(DEBUG_TAG, 5, L"CDP: finished collecting topology information for node %ls [%u]", node->getName(), node->getId());
}
