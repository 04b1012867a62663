// The subnets that contain or lie within a network, searched among all subnets, or within
// its zone when zoning is on.
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"

#include <ovsrvflags.h>

namespace
{
struct OverlapSearch
{
   const InetAddress &network;
   IntegerArray<uint32_t> *overlapping;
};
} // namespace

static void ConsiderSubnet(const InetAddress &, NetObj *object, void *context)
{
   auto search = static_cast<OverlapSearch *>(context);
   InetAddress subnetNetwork = static_cast<Subnet *>(object)->getIpAddress();
   if (subnetNetwork.contains(search->network) || search->network.contains(subnetNetwork))
      search->overlapping->add(object->getId());
}

IntegerArray<uint32_t> *GetOverlappingSubnets(const InetAddress &network, int32_t zoneUIN)
{
   OverlapSearch search{network, new IntegerArray<uint32_t>()};
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      g_idxSubnetByAddr.forEach(ConsiderSubnet, &search);
      return search.overlapping;
   }
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone != nullptr)
      zone->forEachSubnet(ConsiderSubnet, &search);
   return search.overlapping;
}
