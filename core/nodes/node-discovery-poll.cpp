// The discovery poll of a node (passive discovery): the neighbours in its
// ARP cache and the gateways and host routes of its routing table are
// offered to discovery, then the "DiscoveryPoll" hook script runs.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-discovery-pipeline.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-usable-address.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrv-arp-cache.h>
#include <ovsrv-routing-table.h>
#include <ovsrvflags.h>

#define DISCOVERY_POLL_TAG L"poll.discovery"

static void CheckArpCacheNeighbors(Node &node, const wchar_t *address)
{
   node.sendPollerMsg(L"Reading ARP cache...\r\n");
   std::shared_ptr<ArpCache> cache = node.getArpCache(true);
   if (cache == nullptr)
   {
      ovlog_debug_tag(DISCOVERY_POLL_TAG, 5, L"Discovery poll of node %ls (%ls) - failed to read ARP cache", node.getName(), address);
      node.sendPollerMsg(L"Failed to read ARP cache\r\n");
      return;
   }
   ovlog_debug_tag(DISCOVERY_POLL_TAG, 5, L"Discovery poll of node %ls (%ls) - read %d entries from ARP cache", node.getName(), address, cache->size());
   node.sendPollerMsg(L"Read %d entries from ARP cache\r\n", cache->size());
   for (int i = 0; i < cache->size(); i++)
   {
      const ArpEntry *entry = cache->get(i);
      if (entry->macAddr.isBroadcast() || !entry->macAddr.isValid())
         continue;
      node.sendPollerMsg(L"   Checking ARP cache entry: IP=%ls MAC=%ls ifIndex=%u\r\n", entry->ipAddr.toString().cstr(),
                    entry->macAddr.toString().cstr(), entry->ifIndex);
      CheckPotentialNode(&node, entry->ipAddr, entry->ifIndex, entry->macAddr, DA_SRC_ARP_CACHE, node.getId());
   }
}

// A host route names one neighbour; it counts when the route's interface
// has an address in the neighbour's subnet.
static void CheckHostRoute(Node &node, const ROUTE &route)
{
   String destination = route.destination.toString();
   node.sendPollerMsg(L"   Checking host route %ls\r\n", destination.cstr());
   ovlog_debug_tag(DISCOVERY_POLL_TAG, 6, L"Checking host route %ls at %d", destination.cstr(), route.ifIndex);
   std::shared_ptr<Interface> iface = node.findInterfaceByIndex(route.ifIndex);
   if ((iface != nullptr) && IsUsableUnicastAddress(iface->getSameSubnetAddress(route.destination)))
      CheckPotentialNode(&node, route.destination, route.ifIndex, MacAddress(), DA_SRC_ROUTING_TABLE, node.getId());
   else
      ovlog_debug_tag(DISCOVERY_POLL_TAG, 6, L"Interface object not found for host route");
}

static void CheckRoutingTableNeighbors(Node &node, const wchar_t *address)
{
   ovlog_debug_tag(DISCOVERY_POLL_TAG, 5, L"Discovery poll of node %ls (%ls) - reading routing table", node.getName(), address);
   node.sendPollerMsg(L"Reading routing table...\r\n");
   std::shared_ptr<RoutingTable> routes = node.getRoutingTable();
   if (routes == nullptr)
   {
      ovlog_debug_tag(DISCOVERY_POLL_TAG, 5, L"Discovery poll of node %ls (%ls) - failed to read routing table", node.getName(), address);
      node.sendPollerMsg(L"Failed to read routing table\r\n");
      return;
   }
   ovlog_debug_tag(DISCOVERY_POLL_TAG, 5, L"Discovery poll of node %ls (%ls) - read %d entries from routing table", node.getName(), address,
                   routes->size());
   node.sendPollerMsg(L"Read %d entries from routing table\r\n", routes->size());
   for (int i = 0; i < routes->size(); i++)
   {
      const ROUTE *route = routes->get(i);
      if (!IsUsableUnicastAddress(route->nextHop))
         continue;
      node.sendPollerMsg(L"   Checking gateway address %ls\r\n", route->nextHop.toString().cstr());
      CheckPotentialNode(&node, route->nextHop, route->ifIndex, MacAddress(), DA_SRC_ROUTING_TABLE, node.getId());
      if (IsUsableUnicastAddress(route->destination) && (route->destination.getMaskBits() == ((route->destination.getFamily() == AF_INET) ? 32 : 128)))
         CheckHostRoute(node, *route);
   }
}

void Node::discoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   String address = getPrimaryIpAddress().toString();
   int64_t startTime;
   if (!BeginObjectPoll(*this, *this, discoveryPollState(), poller, session, requestId, &startTime))
   {
      ovlog_debug_tag(DISCOVERY_POLL_TAG, 6, L"Discovery poll of node %ls (%ls) in zone %d aborted", name, address.cstr(), getZoneUIN());
      return;
   }
   auto stopping = [this]() { return isDeleteInitiated() || IsShutdownInProgress(); };
   if (stopping())
   {
      sendPollerMsg(L"Node is being deleted or server shutdown is in progress, aborting discovery poll\r\n");
      ovlog_debug_tag(DISCOVERY_POLL_TAG, 6, L"Discovery poll of node %ls (%ls) in zone %d aborted", name, address.cstr(), getZoneUIN());
      EndObjectPoll(*this, *this, discoveryPollState(), startTime);
      return;
   }
   ovlog_debug_tag(DISCOVERY_POLL_TAG, 4, L"Starting discovery poll of node %ls (%ls) in zone %d", name, address.cstr(), getZoneUIN());
   sendPollerMsg(L"Starting discovery poll\r\n");
   poller->setStatus(L"reading ARP cache");
   CheckArpCacheNeighbors(*this, address.cstr());
   if (stopping())
   {
      ovlog_debug_tag(DISCOVERY_POLL_TAG, 6, L"Discovery poll of node %ls (%ls) in zone %d aborted", name, address.cstr(), getZoneUIN());
      EndObjectPoll(*this, *this, discoveryPollState(), startTime);
      return;
   }
   if (!(getFlags() & NF_DISABLE_ROUTE_POLL))
   {
      poller->setStatus(L"reading routing table");
      CheckRoutingTableNeighbors(*this, address.cstr());
   }
   poller->setStatus(L"hook");
   executeHookScript(L"DiscoveryPoll");
   ovlog_debug_tag(DISCOVERY_POLL_TAG, 4, L"Finished discovery poll of node %ls (%ls)", name, address.cstr());
   sendPollerMsg(L"Finished discovery poll\r\n");
   EndObjectPoll(*this, *this, discoveryPollState(), startTime);
}
