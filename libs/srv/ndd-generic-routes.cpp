// Prefix lengths of interface addresses taken from directly connected routes of the routing
// table, for addresses the address tables left without one, within a budget of routes.
#include "ndd-generic.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <algorithm>

namespace
{
// Walks the route type column, one address family at a time, and only for a family with an address
// of prefix length 0. Each route found passes tests on its own object id before a GET asks for its
// interface, and a match changes the address inside the caller's list. Interfaces and addresses
// must therefore be in the list beforehand. Each walk has its own budget, but the IPv6 walk is
// skipped when the IPv4 one used its budget up.
const uint32_t OID_ROUTE_TYPE_IPV4[] = {1, 3, 6, 1, 2, 1, 4, 24, 7, 1, 8, 1};
const uint32_t OID_ROUTE_TYPE_IPV6[] = {1, 3, 6, 1, 2, 1, 4, 24, 7, 1, 8, 2};
// Counted from 0, element 10 of a route's object id is the column (8 in both roots above) and
// element 11 the address type that ends the roots, so decoding the destination starts at its type.
const size_t ROUTE_INDEX_START = 11;
const size_t ROUTE_COLUMN = 10;
const size_t MIN_ROUTE_OID_LENGTH = 27;
// A large routing table would cost one GET per route; past this many the
// prefixes stay as they are.
const int ROUTE_BUDGET = 1000;

bool IsUsableDestination(const InetAddress &destination)
{
   if (destination.getFamily() == AF_INET)
   {
      uint32_t a = destination.getAddressV4();
      return a != 0 && (a < 0xE0000000 || a == 0xFFFFFFFF);
   }
   const uint8_t *bytes = destination.getAddressV6();
   return bytes[0] != 0xFF && !std::all_of(bytes, bytes + 16, [](uint8_t b) { return b == 0; });
}

// The addresses that sent us to the routing table have no prefix length
// (0); a host-length prefix may be a placeholder too.
bool IsPrefixOpen(const InetAddress &address)
{
   return address.getMaskBits() == 0 || address.getMaskBits() == address.getMaxMaskBits();
}

// A directly connected route: its next hop is the all-zero address.
bool IsConnectedRoute(const uint32_t *oid, size_t length, size_t afterDestination)
{
   if (length - afterDestination <= 3)
      return false;
   // The element after the destination tells how many elements the route policy takes, and these
   // are skipped: at position 18 with the value 2, the next hop starts at 18 + 1 + 2 = 21.
   size_t nextHop = afterDestination + 1 + oid[afterDestination];
   if (nextHop >= length || nextHop < afterDestination)
      return false;
   InetAddress gateway = InetAddressFromOID(oid + nextHop, length - nextHop, false, nullptr);
   return gateway.isValid() && gateway.isAnyLocal();
}

void TakeRoute(SNMP_Transport *transport, const SNMP_Variable &routeType, InterfaceList *ifList, const NodeLabel &label)
{
   const SNMP_ObjectId &name = routeType.getName();
   uint32_t type = routeType.getValueAsUInt();
   if (name.length() < MIN_ROUTE_OID_LENGTH || (type != 1 && type != 3))
      return;

   int consumed;
   InetAddress destination = InetAddressFromOID(name.value() + ROUTE_INDEX_START, name.length() - ROUTE_INDEX_START, true, &consumed);
   if (!destination.isValid() || !IsUsableDestination(destination))
      return;
   // Taking over 0 or a host length would leave the address as open as before, so such routes end
   // here, before they cost a GET.
   if (destination.getMaskBits() == 0 || destination.getMaskBits() == destination.getMaxMaskBits())
      return;
   if (!IsConnectedRoute(name.value(), name.length(), ROUTE_INDEX_START + consumed))
      return;

   // Column 7 of the same row holds the interface index; the rest of the object id must stay as it
   // is to address this route.
   SNMP_ObjectId ifIndexOid = OidWithColumn(name, ROUTE_COLUMN, 7);
   uint32_t ifIndex;
   if (SnmpGetEx(transport, nullptr, ifIndexOid.value(), ifIndexOid.length(), &ifIndex, sizeof(ifIndex), 0) != SNMP_ERR_SUCCESS)
      return;
   InterfaceInfo *iface = ifList->findByIfIndex(ifIndex);
   if (iface == nullptr)
      return;
   for (int i = 0; i < iface->ipAddrList.size(); i++)
   {
      InetAddress address = iface->ipAddrList.get(i);
      if (!IsPrefixOpen(address) || !destination.sameSubnet(address))
         continue;
      // The address is a copy, so the list gets the new length only through replace. With, say,
      // /24 set, IsPrefixOpen turns false and later routes leave the address alone: the first
      // match wins.
      address.setMaskBits(destination.getMaskBits());
      iface->ipAddrList.replace(address);
      ovlog_debug_tag(DEBUG_TAG_NDD, 7, L"NetworkDeviceDriver::getInterfaces(%ls): mask bits set from routing table: %ls/%d", label.cstr(),
                      address.toString().cstr(), address.getMaskBits());
   }
}

// False when the pass ran out of budget.
bool ReadRoutes(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, InterfaceList *ifList, const NodeLabel &label)
{
   int budget = ROUTE_BUDGET;
   uint32_t rc = SnmpWalk(transport, root, rootLength,
                          [&](SNMP_Variable *v) -> uint32_t
                          {
                             TakeRoute(transport, *v, ifList, label);
                             // Skipped routes count too. The 1000th route is still handled before
                             // the walk is stopped.
                             return (--budget == 0) ? SNMP_ERR_ABORTED : SNMP_ERR_SUCCESS;
                          });
   // A walk that fails with budget left also returns true, so trouble with the IPv4 routes does
   // not keep the IPv6 ones from being read.
   if (budget > 0 || rc != SNMP_ERR_ABORTED)
      return true;
   ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): prefix lookup aborted because routing table is too big",
                   label.cstr());
   return false;
}

// Only length 0 counts here. A host length alone starts no walk, though a walk under way may
// replace it.
void FindAddressesWithoutPrefix(const InterfaceList &ifList, bool *ipv4, bool *ipv6)
{
   *ipv4 = false;
   *ipv6 = false;
   for (int i = 0; i < ifList.size() && !(*ipv4 && *ipv6); i++)
   {
      const InetAddressList &addresses = ifList.get(i)->ipAddrList;
      for (int j = 0; j < addresses.size() && !(*ipv4 && *ipv6); j++)
      {
         const InetAddress &a = addresses.get(j);
         if (a.getMaskBits() != 0)
            continue;
         if (a.getFamily() == AF_INET)
            *ipv4 = true;
         else
            *ipv6 = true;
      }
   }
}
} // namespace

void ReadPrefixesFromRoutingTable(SNMP_Transport *transport, InterfaceList *ifList, const NodeLabel &label)
{
   bool ipv4, ipv6;
   FindAddressesWithoutPrefix(*ifList, &ipv4, &ipv6);
   if (!ipv4 && !ipv6)
   {
      ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): prefix lookup in routing table is not needed",
                      label.cstr());
      return;
   }
   ovlog_debug_tag(DEBUG_TAG_NDD, 6, L"NetworkDeviceDriver::getInterfaces(%ls): doing prefix lookup in routing table (IPv4=%ls IPv6=%ls)",
                   label.cstr(), ipv4 ? L"true" : L"false", ipv6 ? L"true" : L"false");
   bool budgetLeft = true;
   if (ipv4)
      budgetLeft = ReadRoutes(transport, OID_ROUTE_TYPE_IPV4, OidLength(OID_ROUTE_TYPE_IPV4), ifList, label);
   if (ipv6 && budgetLeft)
      ReadRoutes(transport, OID_ROUTE_TYPE_IPV6, OidLength(OID_ROUTE_TYPE_IPV6), ifList, label);
}
