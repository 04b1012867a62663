// Whether an address is a virtual or synchronisation address of a cluster in the zone, and which.
#include "address-lookups.h"

#include "ovcore-classes-cluster.h"
#include "ovcore-objects-indexes.h"

namespace ClassLookups
{
bool IsClusterIP(int32_t zoneUIN, const InetAddress &address, uint32_t *clusterId, bool *isVirtual)
{
   bool found = false;
   g_idxClusterById.forEach(
       [&](NetObj *object)
       {
          auto cluster = static_cast<Cluster *>(object);
          if (cluster->isDeleted() || cluster->getZoneUIN() != zoneUIN)
             return EnumerationCallbackResult::CONTINUE;
          bool virtualAddress = cluster->isVirtualAddr(address);
          if (!virtualAddress && !cluster->isSyncAddr(address))
             return EnumerationCallbackResult::CONTINUE;
          if (clusterId != nullptr)
             *clusterId = cluster->getId();
          if (isVirtual != nullptr)
             *isVirtual = virtualAddress;
          found = true;
          return EnumerationCallbackResult::STOP;
       });
   return found;
}
} // namespace ClassLookups
