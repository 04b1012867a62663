// Where a subnet read from the store hangs in the tree.
#include "ovcore-classes-roots.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-objects-indexes.h"

void LinkSubnetToZone(const std::shared_ptr<Subnet> &subnet)
{
   if (subnet->isDeleted())
      return;
   std::shared_ptr<NetObj> zone = g_idxZoneByUIN.get(static_cast<uint64_t>(subnet->getZoneUIN()));
   if (zone != nullptr)
      NetObj::linkObjects(zone, subnet);
}

void LinkSubnetToEntireNetwork(const std::shared_ptr<Subnet> &subnet)
{
   if (!subnet->isDeleted())
      NetObj::linkObjects(g_entireNetwork, subnet);
}
