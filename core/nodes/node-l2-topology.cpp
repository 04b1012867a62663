// The layer-2 neighbourhood of a node out to a depth: the neighbours of its
// stored link-layer neighbour list (switches, and end nodes when asked),
// access points, wireless clients and cabled layer-1 neighbours, each link
// with the interfaces at both ends.
#include "ovcore-business-physical-links.h"
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-nodes-l2-topology.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovsrv-wireless.h>

#define DEBUG_TAG L"topo.layer2"

namespace
{
// The settings of one build, passed unchanged through the whole recursion. The two pointers are
// borrowed from the caller; results collect in the topology list, which also serves as the record
// of visited nodes.
struct L2Request
{
   NetworkMapObjectList *topology;
   NetworkMap *filterMap;
   bool includeEndNodes;
   bool includeL1Links;
   bool includeWirelessClients;

   bool admits(const std::shared_ptr<NetObj> &object) const { return IsAllowedOnFilterMap(filterMap, object); }
};

std::shared_ptr<Node> L2NodeById(uint32_t id)
{
   // The look-up asks for the node class, which is what makes the unchecked downcast valid. A
   // missing object stays null through the cast.
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

uint32_t InterfaceIdOrZero(const std::shared_ptr<Interface> &iface)
{
   // Zero marks a link end whose interface is not known, so a link can still be drawn between the
   // two objects.
   return (iface != nullptr) ? iface->getId() : 0;
}

const wchar_t *InterfaceNameOrNull(const std::shared_ptr<Interface> &iface)
{
   return (iface != nullptr) ? iface->getName() : L"(null)";
}

// End nodes are followed only on request, bridges regardless. The root does not pass through this
// test, so a build may start at an end node.
bool IsFollowedOnL2Map(const Node &node, const L2Request &request)
{
   return request.includeEndNodes || (node.getCapabilities() & NC_IS_BRIDGE);
}

// The client node of a station, when there is one the map admits.
std::shared_ptr<Node> L2StationClient(const WirelessStationInfo &station, const L2Request &request)
{
   if (station.nodeId == 0)
      return nullptr;
   // A station may name a node that is gone or that the filter map leaves out; both cases read as
   // no client.
   std::shared_ptr<Node> client = L2NodeById(station.nodeId);
   return ((client != nullptr) && request.admits(client)) ? client : nullptr;
}

void AddWirelessClients(Node &node, const L2Request &request)
{
   if (!(node.getCapabilities() & (NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP)))
      return;
   // The returned array is owned here and may be null, which the loop condition covers.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(node.getWirelessStations(0));
   for (int i = 0; (stations != nullptr) && (i < stations->size()); i++)
   {
      const WirelessStationInfo *station = stations->get(i);
      std::shared_ptr<Node> client = L2StationClient(*station, request);
      if (client == nullptr)
         continue;
      std::shared_ptr<Interface> local = node.findInterfaceByIndex(station->rfIndex);
      std::shared_ptr<Interface> remote = client->findInterfaceByMAC(MacAddress(station->macAddr, 6));
      // The client is added directly and not through BuildL2Around, so its own neighbours are not
      // followed from here. As it is now in the list, a later visit to it ends at once.
      request.topology->addObject(client->getId());
      // The radio's name labels the local end only when no interface matches its index; otherwise
      // the interface itself identifies that end.
      request.topology->linkObjects(node.getId(), InterfaceIdOrZero(local), (local == nullptr) ? station->rfName : nullptr, client->getId(), InterfaceIdOrZero(remote),
                                    nullptr, station->ssid, LINK_TYPE_WIRELESS);
      ovlog_debug_tag(DEBUG_TAG, 5, L"BuildL2Topology: added WiFi client %ls [%u] connected to %ls [%u] (SSID=%ls)", client->getName(),
                      client->getId(), node.getName(), node.getId(), station->ssid);
   }
}

// The stations the access point's controller reports for it.
void AddAccessPointClients(const AccessPoint &accessPoint, const L2Request &request)
{
   std::shared_ptr<Node> controller = L2NodeById(accessPoint.getControllerId());
   if (controller == nullptr)
      return;
   // Asking with the access point's id narrows the answer to its own stations, where
   // AddWirelessClients passes 0.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(controller->getWirelessStations(accessPoint.getId()));
   for (int i = 0; (stations != nullptr) && (i < stations->size()); i++)
   {
      const WirelessStationInfo *station = stations->get(i);
      std::shared_ptr<Node> client = L2StationClient(*station, request);
      if (client == nullptr)
         continue;
      std::shared_ptr<Interface> remote = client->findInterfaceByMAC(MacAddress(station->macAddr, 6));
      request.topology->addObject(client->getId());
      // The access point's end has no interface object in this link, so it is given as id 0 with
      // the radio's name.
      request.topology->linkObjects(accessPoint.getId(), 0, station->rfName, client->getId(), InterfaceIdOrZero(remote), nullptr, station->ssid,
                                    LINK_TYPE_WIRELESS);
      ovlog_debug_tag(DEBUG_TAG, 5, L"BuildL2Topology: added WiFi client %ls [%u] connected to AP %ls [%u] (SSID=%ls)", client->getName(),
                      client->getId(), accessPoint.getName(), accessPoint.getId(), station->ssid);
   }
}

void BuildL2Around(Node &node, int depth, const L2Request &request);

void AddNeighborNode(Node &node, Node &neighbor, const LL_NEIGHBOR_INFO &relation, int depth, const L2Request &request)
{
   // The neighbour is visited before the link is made, because a link needs both ends in the list.
   // One step of depth is used up here: from a root with depth 1, the neighbour arrives with 0, is
   // added, and is not expanded further.
   BuildL2Around(neighbor, depth - 1, request);
   std::shared_ptr<Interface> local = node.findInterfaceByIndex(relation.ifLocal);
   std::shared_ptr<Interface> remote = neighbor.findInterfaceByIndex(relation.ifRemote);
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildL2Topology: root=%ls [%u], node=%ls [%u], ifLocal=[ifIndex=%u ifName=%ls], ifRemote=[ifIndex=%u ifName=%ls]",
                   node.getName(), node.getId(), neighbor.getName(), neighbor.getId(), relation.ifLocal, InterfaceNameOrNull(local), relation.ifRemote,
                   InterfaceNameOrNull(remote));
   // Requested even when the neighbour was not admitted: the list then ignores it.
   request.topology->linkObjects(node.getId(), InterfaceIdOrZero(local), nullptr, neighbor.getId(), InterfaceIdOrZero(remote), nullptr, nullptr, LINK_TYPE_NORMAL);
}

// An access point is a leaf of the map apart from its wireless clients, so no depth is passed on.
void AddNeighborAccessPoint(Node &node, const AccessPoint &accessPoint, const LL_NEIGHBOR_INFO &relation, const L2Request &request)
{
   std::shared_ptr<Interface> local = node.findInterfaceByIndex(relation.ifLocal);
   request.topology->addObject(accessPoint.getId());
   request.topology->linkObjects(node.getId(), InterfaceIdOrZero(local), nullptr, accessPoint.getId(), 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   if (request.includeWirelessClients)
      AddAccessPointClients(accessPoint, request);
}

void AddLinkLayerNeighbors(Node &node, const LinkLayerNeighbors &neighbors, int depth, const L2Request &request)
{
   for (int i = 0; i < neighbors.size(); i++)
   {
      const LL_NEIGHBOR_INFO *relation = neighbors.getConnection(i);
      std::shared_ptr<NetObj> object = FindObjectById(relation->objectId);
      // The neighbour list is stored data and may name objects that have since been deleted; those
      // entries are skipped.
      if (object == nullptr)
         continue;
      if (object->getObjectClass() == OBJECT_NODE)
      {
         // The shared pointer above keeps the neighbour alive while this reference is used in the
         // recursion.
         auto &neighbor = static_cast<Node &>(*object);
         if (IsFollowedOnL2Map(neighbor, request))
            AddNeighborNode(node, neighbor, *relation, depth, request);
      }
      else if (object->getObjectClass() == OBJECT_ACCESSPOINT)
      {
         AddNeighborAccessPoint(node, static_cast<const AccessPoint &>(*object), *relation, request);
      }
   }
}

void AddL1Neighbors(Node &node, int depth, const L2Request &request)
{
   for (const L1_NEIGHBOR_INFO &cable : GetL1Neighbors(node.getId()))
   {
      std::shared_ptr<Node> neighbor = L2NodeById(cable.objectId);
      if ((neighbor == nullptr) || !IsFollowedOnL2Map(*neighbor, request))
         continue;
      // Cable records name interfaces by object id, unlike link-layer relations, which use the
      // interface index on each node.
      auto local = std::static_pointer_cast<Interface>(FindObjectById(cable.ifLocal, OBJECT_INTERFACE));
      auto remote = std::static_pointer_cast<Interface>(FindObjectById(cable.ifRemote, OBJECT_INTERFACE));
      // A cable needs both interfaces, whereas a link-layer link may have an unknown end. The test
      // comes before the recursion, so an ignored cable does not bring its neighbour onto the map.
      if ((local == nullptr) || (remote == nullptr))
      {
         ovlog_debug_tag(DEBUG_TAG, 5,
                         L"BuildL1Topology: root=%ls [%u], node=%ls [%u]: interface object is missing (ifLocal=[%u] ifRemote=[%u]), link ignored",
                         node.getName(), node.getId(), neighbor->getName(), neighbor->getId(), cable.ifLocal, cable.ifRemote);
         continue;
      }
      BuildL2Around(*neighbor, depth - 1, request);
      ovlog_debug_tag(DEBUG_TAG, 5, L"BuildL1Topology: root=%ls [%u], node=%ls [%u], ifLocal=%u %ls, ifRemote=%u %ls", node.getName(),
                      node.getId(), neighbor->getName(), neighbor->getId(), local->getIfIndex(), local->getName(), remote->getIfIndex(),
                      remote->getName());
      request.topology->linkObjects(node.getId(), local->getId(), nullptr, neighbor->getId(), remote->getId(), nullptr,
                                    cable.routeInfo.cstr(), LINK_TYPE_NORMAL);
   }
}

void BuildL2Around(Node &node, int depth, const L2Request &request)
{
   // This ends the recursion on loops: with A linked to B and B back to A, the second visit to A
   // returns here. It also means that the first visit decides how far a node is expanded.
   if (request.topology->isObjectExist(node.getId()))
      return;
   // The filter applies to the root too. It needs a shared pointer, hence the look-up by id, and a
   // node no longer found there is left out.
   if (request.filterMap != nullptr)
   {
      std::shared_ptr<NetObj> indexed = FindObjectById(node.getId());
      if ((indexed == nullptr) || !request.admits(indexed))
         return;
   }
   // The node must be listed before its neighbours are followed, or two nodes naming each other
   // would recurse until the depth ran out.
   request.topology->addObject(node.getId());
   // Wireless clients come before the depth test, so even a node at depth 0 shows them.
   if (request.includeWirelessClients)
      AddWirelessClients(node, request);
   if (depth < 1)
      return;
   // Without a neighbour list the node has not been polled for its
   // neighbourhood, and its cables alone would draw a partial picture.
   std::shared_ptr<LinkLayerNeighbors> neighbors = node.getLinkLayerNeighbors();
   if (neighbors == nullptr)
      return;
   AddLinkLayerNeighbors(node, *neighbors, depth, request);
   if (request.includeL1Links)
      AddL1Neighbors(node, depth, request);
}
} // namespace

void BuildL2Topology(NetworkMapObjectList *topology, Node *root, NetworkMap *filterMap, int depth, bool includeEndNodes, bool includeL1Links,
                     bool includeWirelessClients)
{
   // Results are added to the caller's list, so a root already in it adds nothing. The request is
   // a temporary that lives until the call returns, which is long enough because nothing keeps a
   // reference to it.
   BuildL2Around(*root, depth, L2Request{topology, filterMap, includeEndNodes, includeL1Links, includeWirelessClients});
}
