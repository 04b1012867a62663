// A node's spanning-tree neighbours: each forwarding or blocking port's
// designated bridge and designated port, where that bridge is another
// known node.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-neighbor-mibs.h"
#include "ovcore-nodes-neighbor-values.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-nodes-identity-lookups.h"
#include "ovcore-topology-link-layer.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>

#include <memory>

// Walks the port state column of the node's bridge table, and for each forwarding or blocking port
// sends a second request for that port's designated bridge and port. AddSTPNeighbors starts the
// walk, and ReadSTPPortState handles one row at a time, with an STPCollection passed through the
// untyped context pointer. Rows that describe the node's own port are dropped. The others go to
// AddDesignatedBridgeRelation, which needs a known bridge node and a known interface at both ends
// before it adds a connection to the caller's list.
#define DEBUG_TAG L"topology.stp"

// dot1dStpPortState values of the ports whose designated bridge is examined.
#define STP_PORT_STATE_BLOCKING 2
#define STP_PORT_STATE_FORWARDING 5

namespace
{
struct STPCollection : NeighborCollection
{
   MacAddress stpBridgeId; // as the node's driver reported it; may be none
};

// Holds meaningful values only after ReadDesignatedPort has returned true and also set its valid
// flag; ReadSTPPortState checks both before it reads them.
struct DesignatedPort
{
   MacAddress bridgeMac;
   uint32_t port;
};
}

// False on a failed request or a reply without both values.
static bool ReadDesignatedPort(Node *node, SNMP_Transport *transport, uint32_t port, DesignatedPort *designated, bool *valid)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (uint32_t column : {8u, 9u})
   {
      uint32_t oid[] = {1, 3, 6, 1, 2, 1, 17, 2, 15, 1, column, port};
      request.bindVariable(new SNMP_Variable(oid, sizeof(oid) / sizeof(oid[0])));
   }
   SNMP_PDU *response = nullptr;
   if (transport->doRequest(&request, &response) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"SNMP failure reading additional STP data for node %ls [%u]", node->getName(), node->getId());
      return false;
   }
   // Owns the reply from here on, so the early return below frees it too.
   std::unique_ptr<SNMP_PDU> reply(response);
   if (reply->getNumVariables() < 2)
      return false;
   const SNMP_Variable *bridge = reply->getVariable(0);
   const SNMP_Variable *designatedPort = reply->getVariable(1);
   *valid = STPDesignatedFromValues(bridge->getValue(), bridge->getValueLength(), designatedPort->getValue(), designatedPort->getValueLength(),
                                    &designated->bridgeMac, &designated->port);
   return true;
}

// A bridge may announce its base address or the identifier its driver reported, so a match with
// either one counts. The second is compared only when it is a full six bytes, as the driver may
// have reported none.
static bool IsNodeItself(const STPCollection &collection, const MacAddress &bridgeMac)
{
   uint8_t baseAddress[6];
   if (collection.node->getBridgeId(baseAddress) && MacAddress(baseAddress, 6).equals(bridgeMac))
      return true;
   return (collection.stpBridgeId.length() == 6) && collection.stpBridgeId.isValid() && collection.stpBridgeId.equals(bridgeMac);
}

static std::shared_ptr<Node> FindDesignatedBridge(const MacAddress &bridgeMac)
{
   std::shared_ptr<Node> bridge = FindNodeByMAC(bridgeMac);
   return (bridge != nullptr) ? bridge : FindNodeByBridgeId(bridgeMac.value());
}

static void AddDesignatedBridgeRelation(STPCollection *collection, uint32_t port, const DesignatedPort &designated)
{
   Node *node = collection->node;
   std::shared_ptr<Node> bridge = FindDesignatedBridge(designated.bridgeMac);
   if ((bridge == nullptr) || (bridge->getId() == node->getId()))
      return;
   ovlog_debug_tag(DEBUG_TAG, 6, L"Found designated STP bridge %ls [%u] for node %ls [%u] port %u", bridge->getName(), bridge->getId(),
                   node->getName(), node->getId(), port);
   // Designated ports are bridge port numbers, not interface indexes, so each end is translated by
   // its own node's findBridgePort. If either number has no interface, the relation is dropped,
   // since the connection needs the interface index of both ends.
   std::shared_ptr<Interface> localInterface = node->findBridgePort(port);
   if (localInterface == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Bridge port number %u is invalid for node %ls [%u]", port, node->getName(), node->getId());
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"Found local port %ls [%u] for node %ls [%u]", localInterface->getName(), localInterface->getId(),
                   node->getName(), node->getId());
   std::shared_ptr<Interface> remoteInterface = bridge->findBridgePort(designated.port);
   if (remoteInterface == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Bridge port number %u is invalid for node %ls [%u]", designated.port, bridge->getName(), bridge->getId());
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"Found remote port %ls [%u] on node %ls [%u]", remoteInterface->getName(), remoteInterface->getId(),
                   bridge->getName(), bridge->getId());
   LL_NEIGHBOR_INFO info = {localInterface->getIfIndex(), remoteInterface->getIfIndex(), bridge->getId(), true, LL_PROTO_STP, false};
   collection->neighbors->addConnection(info);
}

// Each path returns SNMP_ERR_SUCCESS, so a port that is skipped or can't be read doesn't end the
// walk for the ports after it.
static uint32_t ReadSTPPortState(SNMP_Variable *variable, SNMP_Transport *transport, void *context)
{
   auto collection = static_cast<STPCollection *>(context);
   Node *node = collection->node;
   uint32_t state = variable->getValueAsUInt();
   if ((state != STP_PORT_STATE_FORWARDING) && (state != STP_PORT_STATE_BLOCKING))
      return SNMP_ERR_SUCCESS;
   uint32_t port = variable->getName().getLastElement();
   DesignatedPort designated;
   bool valid = false;
   if (!ReadDesignatedPort(node, transport, port, &designated, &valid))
      return SNMP_ERR_SUCCESS;
   if (!valid)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Designated bridge or designated port is invalid for port %u on node %ls [%u]", port, node->getName(),
                      node->getId());
      return SNMP_ERR_SUCCESS;
   }
   // Bridge and port must both match. When port 5 names this node's port 3 as designated, the row
   // passes here, and AddDesignatedBridgeRelation drops it once the bridge resolves to the same
   // node id.
   if (IsNodeItself(*collection, designated.bridgeMac) && (designated.port == port))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Designated STP bridge for node %ls [%u] port %u is the node itself", node->getName(), node->getId(), port);
      return SNMP_ERR_SUCCESS;
   }
   AddDesignatedBridgeRelation(collection, port, designated);
   return SNMP_ERR_SUCCESS;
}

void AddSTPNeighbors(Node *node, LinkLayerNeighbors *neighbors)
{
   if (!(node->getCapabilities() & NC_IS_STP))
      return;
   ovlog_debug_tag(DEBUG_TAG, 5, L"Collecting STP topology information for node %ls [%u]", node->getName(), node->getId());
   STPCollection collection;
   collection.node = node;
   collection.neighbors = neighbors;
   collection.stpBridgeId = node->getStpBridgeId();
   // The walk's result isn't examined: if it breaks off, the neighbours added so far stay in the
   // list.
   node->callSnmpEnumerate(L".1.3.6.1.2.1.17.2.15.1.3", ReadSTPPortState, &collection);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Finished collecting STP topology information for node %ls [%u]", node->getName(), node->getId());
}
