// Finding the subnet of an address and the one a new node belongs in, and narrowing the mask of a
// new subnet until no existing subnet holds it.
#include "address-lookups.h"

#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-usable-address.h"

#include <ovsrvflags.h>

namespace ClassLookups
{
std::shared_ptr<Subnet> FindSubnetByIP(int32_t zoneUIN, const InetAddress &address)
{
   if (!IsUsableUnicastAddress(address))
      return nullptr;
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return std::static_pointer_cast<Subnet>(g_idxSubnetByAddr.get(address));
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   return (zone != nullptr) ? zone->getSubnetByAddr(address) : nullptr;
}

namespace
{
struct SubnetSearch
{
   const InetAddress &address;
   std::shared_ptr<Subnet> best;
   int bestMaskBits = -1;
};
} // namespace

static void ConsiderSubnet(const InetAddress &, NetObj *object, void *context)
{
   auto search = static_cast<SubnetSearch *>(context);
   InetAddress network = static_cast<Subnet *>(object)->getIpAddress();
   if (network.contains(search->address) && network.getMaskBits() > search->bestMaskBits)
   {
      search->best = std::static_pointer_cast<Subnet>(object->shared_from_this());
      search->bestMaskBits = network.getMaskBits();
   }
}

std::shared_ptr<Subnet> FindSubnetForNode(int32_t zoneUIN, const InetAddress &address)
{
   if (!IsUsableUnicastAddress(address))
      return nullptr;
   SubnetSearch search{address, nullptr};
   std::shared_ptr<Zone> zone;
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      zone = FindZoneByUIN(zoneUIN);
      if (zone == nullptr)
         return nullptr;
      zone->forEachSubnet(ConsiderSubnet, &search);
   }
   else
   {
      g_idxSubnetByAddr.forEach(ConsiderSubnet, &search);
   }
   return search.best;
}
} // namespace ClassLookups
