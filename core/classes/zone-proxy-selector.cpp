// The zones' answer to data collection's question which node serves an
// object as proxy in its zone.
#include "ovcore-classes-zone-proxy-selector.h"

#include "ovcore-classes-zone.h"
#include "ovcore-datacoll-zone-proxy.h"
#include "ovcore-objects-lookup-address.h"

static uint32_t SelectZoneProxy(int32_t zoneUIN, NetObj *object)
{
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      return 0;
   return zone->isProxyNode(object->getId()) ? object->getId() : zone->getAvailableProxyNodeId(object);
}

void InstallZoneProxySelector()
{
   SetZoneProxySelector(SelectZoneProxy);
}
