// Finding nodes and interfaces by IP address, in a zone or in all zones: a node's primary address
// first, then the node of an interface holding the address.
#include "address-lookups.h"

#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"

#include <ovsrvflags.h>

namespace NodeLookups
{
// The node of the address in one set of address indexes: a node's primary
// address first, then the parent node of an interface of that address.
template <typename Indexes> static std::shared_ptr<Node> FindNodeIn(Indexes &&indexes, const InetAddress &address)
{
   std::shared_ptr<Node> node = indexes.node(address);
   if (node != nullptr)
      return node;
   std::shared_ptr<Interface> iface = indexes.iface(address);
   return (iface != nullptr) ? iface->getParentNode() : nullptr;
}

struct ZoneAddressIndexes
{
   Zone &zone;
   std::shared_ptr<Node> node(const InetAddress &a) { return zone.getNodeByAddr(a); }
   std::shared_ptr<Interface> iface(const InetAddress &a) { return zone.getInterfaceByAddr(a); }
};

struct GlobalAddressIndexes
{
   std::shared_ptr<Node> node(const InetAddress &a) { return std::static_pointer_cast<Node>(g_idxNodeByAddr.get(a)); }
   std::shared_ptr<Interface> iface(const InetAddress &a) { return std::static_pointer_cast<Interface>(g_idxInterfaceByAddr.get(a)); }
};

static std::shared_ptr<Node> FindNodeInAnyZone(const InetAddress &address)
{
   std::shared_ptr<Node> result;
   g_idxZoneByUIN.forEach(
       [&](NetObj *zone)
       {
          result = FindNodeIn(ZoneAddressIndexes{*static_cast<Zone *>(zone)}, address);
          return (result != nullptr) ? EnumerationCallbackResult::STOP : EnumerationCallbackResult::CONTINUE;
       });
   return result;
}

std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, const InetAddress &address)
{
   if (!IsUsableUnicastAddress(address))
      return nullptr;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return FindNodeIn(GlobalAddressIndexes{}, address);
   if (zoneUIN == -1)
      return FindNodeInAnyZone(address);
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   return (zone != nullptr) ? FindNodeIn(ZoneAddressIndexes{*zone}, address) : nullptr;
}

uint32_t FindNodeIdByIP(int32_t zoneUIN, const InetAddress &address)
{
   std::shared_ptr<Node> node = NodeLookups::FindNodeByIP(zoneUIN, address);
   return (node != nullptr) ? node->getId() : 0;
}

std::shared_ptr<Interface> FindInterfaceByIP(int32_t zoneUIN, const InetAddress &address)
{
   if (!IsUsableUnicastAddress(address))
      return nullptr;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return GlobalAddressIndexes{}.iface(address);
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   return (zone != nullptr) ? zone->getInterfaceByAddr(address) : nullptr;
}
} // namespace NodeLookups
