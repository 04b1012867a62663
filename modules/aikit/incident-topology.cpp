// "get-incident-topology-context": what surrounds an incident's source
// object, each object with its status, so the model can tell whether a
// problem comes from upstream, downstream or the object itself. For a node:
// its link-layer neighbours, subnets, the network routes of its routing
// table with their next-hop nodes, and the peers on its interfaces; for any
// other object, its parents. Only what the core holds in memory is read:
// snapshots of the neighbour list and routing table, which polls replace
// whole, so they are walked without a lock. Objects the user may not read
// are left out.
#include "incidents.h"
#include "aikit.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-events-incidents.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-topology-neighbors.h>
#include <ovinetaddr.h>
#include <ovjson.h>
#include <ovsrv-routing-table.h>

#include <memory>
#include <unordered_set>

namespace
{
const int MAX_CONTEXT_ROUTES = 20;
// Longer prefixes are host routes and small subnets, which say little of
// where traffic goes.
const int MAX_IPV4_PREFIX = 24;
const int MAX_IPV6_PREFIX = 64;

json_t *ContextAddressText(const InetAddress &address)
{
   String text = address.toString();
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

std::shared_ptr<NetObj> ReadableContextObject(uint32_t id, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   return ((object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ)) ? object : nullptr;
}

void SetInterfaceName(json_t *entry, const char *member, const NetObj &owner, uint32_t ifIndex)
{
   if (owner.getObjectClass() != OBJECT_NODE)
      return;
   std::shared_ptr<Interface> port = static_cast<const Node &>(owner).findInterfaceByIndex(ifIndex);
   if (port != nullptr)
      json_object_set_new(entry, member, json_string_w(port->getName()));
}

json_t *ReadableParents(const NetObj &object, uint32_t userId)
{
   json_t *parents = json_array();
   std::unique_ptr<SharedObjectArray<NetObj>> list(object.getParents(-1));
   for (int i = 0; i < list->size(); i++)
      if (list->get(i)->checkAccessRights(userId, OBJECT_ACCESS_READ))
         json_array_append_new(parents, ObjectBrief(*list->get(i)));
   return parents;
}

// A neighbour seen over several ports is listed once, with the ports of its
// first record.
json_t *LinkLayerNeighborEntries(const Node &node, uint32_t userId)
{
   json_t *entries = json_array();
   std::shared_ptr<LinkLayerNeighbors> neighbors = node.getLinkLayerNeighbors();
   if (neighbors == nullptr)
      return entries;
   std::unordered_set<uint32_t> seen;
   for (int i = 0; i < neighbors->size(); i++)
   {
      const LL_NEIGHBOR_INFO *record = neighbors->getConnection(i);
      if (!seen.insert(record->objectId).second)
         continue;
      std::shared_ptr<NetObj> neighbor = ReadableContextObject(record->objectId, userId);
      if (neighbor == nullptr)
         continue;
      json_t *entry = ObjectBrief(*neighbor);
      SetInterfaceName(entry, "localInterface", node, record->ifLocal);
      SetInterfaceName(entry, "remoteInterface", *neighbor, record->ifRemote);
      json_array_append_new(entries, entry);
   }
   return entries;
}

json_t *SubnetEntries(const Node &node, uint32_t userId)
{
   json_t *entries = json_array();
   std::unique_ptr<SharedObjectArray<NetObj>> subnets(node.getParents(OBJECT_SUBNET));
   for (int i = 0; i < subnets->size(); i++)
   {
      const NetObj &subnet = *subnets->get(i);
      if (!subnet.checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(subnet.getId()));
      json_object_set_new(entry, "name", json_string_w(subnet.getName()));
      json_object_set_new(entry, "ipAddress", ContextAddressText(static_cast<const Subnet &>(subnet).getIpAddress()));
      json_object_set_new(entry, "status", json_integer(subnet.getStatus()));
      json_array_append_new(entries, entry);
   }
   return entries;
}

bool IsAllZeroAddress(const InetAddress &address)
{
   if (address.getFamily() == AF_INET)
      return address.getAddressV4() == 0;
   const uint8_t *bytes = address.getAddressV6();
   for (int i = 0; i < 16; i++)
      if (bytes[i] != 0)
         return false;
   return true;
}

// Routes to networks, and default routes whatever their prefix length.
bool IsNetworkRoute(const InetAddress &destination)
{
   int longest = (destination.getFamily() == AF_INET6) ? MAX_IPV6_PREFIX : MAX_IPV4_PREFIX;
   return (destination.getMaskBits() <= longest) || IsAllZeroAddress(destination);
}

json_t *RouteEntry(const ROUTE &route, int32_t zoneUIN, uint32_t userId)
{
   json_t *entry = json_object();
   json_object_set_new(entry, "destination", ContextAddressText(route.destination));
   json_object_set_new(entry, "nextHop", ContextAddressText(route.nextHop));
   json_object_set_new(entry, "metric", json_integer(route.metric));
   std::shared_ptr<Node> nextHop = FindNodeByIP(zoneUIN, route.nextHop);
   if ((nextHop != nullptr) && nextHop->checkAccessRights(userId, OBJECT_ACCESS_READ))
   {
      json_object_set_new(entry, "nextHopNodeId", json_integer(nextHop->getId()));
      json_object_set_new(entry, "nextHopNodeName", json_string_w(nextHop->getName()));
      json_object_set_new(entry, "nextHopNodeStatus", json_integer(nextHop->getStatus()));
   }
   return entry;
}

json_t *RouteEntries(const Node &node, uint32_t userId)
{
   json_t *entries = json_array();
   std::shared_ptr<RoutingTable> routes = node.getCachedRoutingTable();
   for (int i = 0; (routes != nullptr) && (i < routes->size()) && (json_array_size(entries) < MAX_CONTEXT_ROUTES); i++)
   {
      const ROUTE *route = routes->get(i);
      if (IsNetworkRoute(route->destination))
         json_array_append_new(entries, RouteEntry(*route, node.getZoneUIN(), userId));
   }
   return entries;
}

// A peer node recorded on several interfaces is listed once, with the first.
json_t *InterfacePeerEntries(const Node &node, uint32_t userId)
{
   json_t *entries = json_array();
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(node.getChildren(OBJECT_INTERFACE));
   std::unordered_set<uint32_t> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const Interface &port = static_cast<const Interface &>(*interfaces->get(i));
      uint32_t peerId = port.getPeerNodeId();
      if ((peerId == 0) || !seen.insert(peerId).second)
         continue;
      std::shared_ptr<NetObj> peer = ReadableContextObject(peerId, userId);
      if (peer == nullptr)
         continue;
      json_t *entry = ObjectBrief(*peer);
      json_object_set_new(entry, "localInterface", json_string_w(port.getName()));
      std::shared_ptr<NetObj> peerInterface = FindObjectById(port.getPeerInterfaceId());
      if (peerInterface != nullptr)
         json_object_set_new(entry, "remoteInterface", json_string_w(peerInterface->getName()));
      json_array_append_new(entries, entry);
   }
   return entries;
}
} // namespace

std::string F_GetIncidentTopologyContext(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Incident> incident;
   std::shared_ptr<NetObj> source;
   std::string refusal = AccessIncident(arguments, userId, IncidentScope::ANY, OBJECT_ACCESS_READ, &incident, &source);
   if (!refusal.empty())
      return refusal;
   json_t *context = json_object();
   json_object_set_new(context, "sourceObject", ObjectBrief(*source));
   if (source->getObjectClass() != OBJECT_NODE)
   {
      json_object_set_new(context, "parents", ReadableParents(*source, userId));
      return JsonResult(context);
   }
   const Node &node = static_cast<const Node &>(*source);
   json_object_set_new(context, "linkLayerNeighbors", LinkLayerNeighborEntries(node, userId));
   json_object_set_new(context, "subnets", SubnetEntries(node, userId));
   json_object_set_new(context, "routes", RouteEntries(node, userId));
   json_object_set_new(context, "interfacePeers", InterfacePeerEntries(node, userId));
   return JsonResult(context);
}
