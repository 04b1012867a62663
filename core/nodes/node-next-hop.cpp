// The node's next hop towards an address: its VPN connectors, its directly
// attached interfaces, then the routing table the routing table poll kept.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-routes.h"

#include <ovlog.h>
#include <ovsrv-routing-table.h>
#include <ovtext.h>

#include <cwchar>

struct NextHop
{
   InetAddress address;
   InetAddress route;
   uint32_t ifIndex = 0;
   bool isVpn = false;
   String name;
};

// What a child object says of the destination; true when the search over
// the children ends with it.
static bool MatchVpnConnector(const VPNConnector &connector, const InetAddress &source, const InetAddress &destination, NextHop *hop)
{
   if (!connector.isRemoteAddr(destination) || !connector.isLocalAddr(source))
      return false;
   hop->address = connector.getPeerGatewayAddr();
   hop->route = InetAddress::INVALID;
   hop->ifIndex = connector.getId();
   hop->isVpn = true;
   hop->name = connector.getName();
   return true;
}

static bool IsInterfaceUp(const Interface &iface)
{
   return (iface.getAdminState() == IF_ADMIN_STATE_UP) && (iface.getOperState() == IF_OPER_STATE_UP);
}

// Directly attached: the destination itself is the hop.
static bool MatchInterface(const Interface &iface, const InetAddress &destination, NextHop *hop, bool *found)
{
   if (!iface.getIpAddressList().findSameSubnetAddress(destination).isValid())
      return false;
   hop->address = destination;
   hop->route = InetAddress::INVALID;
   hop->ifIndex = iface.getIfIndex();
   hop->isVpn = false;
   hop->name = iface.getName();
   *found = true;
   return IsInterfaceUp(iface);
}

static bool IsHostRoute(const InetAddress &prefix)
{
   return prefix.getMaskBits() == prefix.getMaxMaskBits();
}

// A route without a gateway through an interface whose own address is a
// host address reaches the destination on that link.
static bool IsDirectHostLink(const ROUTE &route, const Interface *iface)
{
   if (route.nextHop.isValid() && !route.nextHop.isAnyLocal())
      return false;
   if (iface == nullptr)
      return false;
   InetAddress address = iface->getIpAddressList().getFirstUnicastAddress();
   return address.isValid() && IsHostRoute(address);
}

static void TakeRoute(const ROUTE &route, const Interface *iface, const InetAddress &destination, NextHop *hop)
{
   hop->address = IsDirectHostLink(route, iface) ? destination : route.nextHop;
   hop->route = route.destination;
   hop->ifIndex = route.ifIndex;
   hop->isVpn = false;
   if (iface != nullptr)
      hop->name = iface->getName();
   else
      hop->name = String::format(L"%u", route.ifIndex);
}

// The next hop towards destination: a VPN connector covering both ends,
// an interface in the destination's subnet (one that is up wins), then
// the cached routing table (a host route beats an interface). The
// outputs, name holding 64 characters, are set only when it is found.
bool Node::getNextHop(const InetAddress &source, const InetAddress &destination, InetAddress *nextHop, InetAddress *route,
                      uint32_t *ifIndex, bool *isVpn, wchar_t *name)
{
   NextHop hop;
   bool found = false;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto *object = static_cast<NetObj *>(child.get());
      if (object->getObjectClass() == OBJECT_VPNCONNECTOR)
      {
         if (MatchVpnConnector(static_cast<VPNConnector &>(*object), source, destination, &hop))
         {
            found = true;
            break;
         }
      }
      else if (object->getObjectClass() == OBJECT_INTERFACE)
      {
         if (MatchInterface(static_cast<Interface &>(*object), destination, &hop, &found))
            break;
      }
   }

   std::shared_ptr<RoutingTable> routingTable = getCachedRoutingTable();
   if (routingTable == nullptr)
   {
      ovlog_debug_tag(L"topology.ip", 6, L"Node::getNextHop(%ls [%u]): no routing table", this->name, id);
   }
   else
   {
      const ROUTE *best = SelectBestRoute(*routingTable, destination);
      if ((best != nullptr) && (!found || IsHostRoute(best->destination)))
      {
         std::shared_ptr<Interface> iface = findInterfaceByIndex(best->ifIndex);
         TakeRoute(*best, iface.get(), destination, &hop);
         found = true;
      }
   }

   if (!found)
      return false;
   *nextHop = hop.address;
   *route = hop.route;
   *ifIndex = hop.ifIndex;
   *isVpn = hop.isVpn;
   wcslcpy(name, hop.name.cstr(), NObject::NAME_SIZE);
   return true;
}

void Node::setCachedRoutingTable(std::shared_ptr<RoutingTable> routingTable)
{
   std::lock_guard<std::mutex> guard(m_topology.routingTableLock);
   m_topology.routingTable = std::move(routingTable);
}
