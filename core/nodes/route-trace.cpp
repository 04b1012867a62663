// The layer-3 trace between two nodes: each node's next hop toward the
// destination, starting through a zone proxy when the server itself is the
// source.
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-paths.h"

#include <ovlog.h>
#include <ovsrvflags.h>

static constexpr int ROUTE_TRACE_MAX_HOPS = 30;

// The server cannot reach a zone's addresses itself: its traffic goes
// through one of the zone's proxies. The proxy to start from, or null.
static std::shared_ptr<Node> ZoneProxyFor(const Node &source, Node &destination)
{
   if (!(source.getCapabilities() & NC_IS_LOCAL_MGMT) || !IsServerFlagSet(AF_ENABLE_ZONING) || (destination.getZoneUIN() == 0))
      return nullptr;
   std::shared_ptr<Zone> zone = FindZoneByUIN(destination.getZoneUIN());
   if ((zone == nullptr) || zone->isProxyNode(destination.getId()))
      return nullptr;
   return std::static_pointer_cast<Node>(FindObjectById(zone->getAvailableProxyNodeId(&destination), OBJECT_NODE));
}

std::shared_ptr<NetworkPath> TraceRoute(const std::shared_ptr<Node> &source, const std::shared_ptr<Node> &destination)
{
   InetAddress destinationAddress = destination->getPrimaryIpAddress();
   InetAddress sourceAddress;
   uint32_t outwardIndex;
   if (!source->getOutwardInterface(destinationAddress, &sourceAddress, &outwardIndex))
      sourceAddress = source->getPrimaryIpAddress();
   auto path = std::make_shared<NetworkPath>(sourceAddress);

   std::shared_ptr<Node> current = source;
   std::shared_ptr<Node> proxy = ZoneProxyFor(*source, *destination);
   if (proxy != nullptr)
   {
      path->addHop(source, NETWORK_PATH_HOP_PROXY, proxy->getId(), proxy->getName());
      current = proxy;
   }

   for (int hops = 0; (hops < ROUTE_TRACE_MAX_HOPS) && (current != destination); hops++)
   {
      InetAddress nextHop, route;
      uint32_t ifIndex;
      bool isVpn;
      wchar_t name[NObject::NAME_SIZE];
      if (!current->getNextHop(sourceAddress, destinationAddress, &nextHop, &route, &ifIndex, &isVpn, name))
      {
         ovlog_debug_tag(L"topology.ip", 6, L"TraceRoute(%ls [%u]): no next hop on %ls [%u] toward %ls", destination->getName(),
                         destination->getId(), current->getName(), current->getId(), destinationAddress.toString().cstr());
         break;
      }
      std::shared_ptr<Node> next = FindNodeByIP(destination->getZoneUIN(), nextHop);
      if (isVpn)
         path->addHop(current, NETWORK_PATH_HOP_VPN, ifIndex, name);
      else
         path->addHop(current, nextHop, route, ifIndex, name);
      if ((next == nullptr) || (next == current) || !nextHop.isValid())
         break;
      current = next;
   }

   if (current == destination)
   {
      path->addHop(destination, NETWORK_PATH_HOP_DESTINATION, 0, nullptr);
      path->setComplete();
   }
   return path;
}
