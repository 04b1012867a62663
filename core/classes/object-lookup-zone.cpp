// Finding zones by UIN and by the node that serves as their proxy.
#include "address-lookups.h"

#include "ovcore-classes-zone.h"
#include "ovcore-objects-indexes.h"

namespace ClassLookups
{
std::shared_ptr<Zone> FindZoneByUIN(int32_t uin)
{
   return std::static_pointer_cast<Zone>(g_idxZoneByUIN.get(static_cast<uint64_t>(uin)));
}

std::shared_ptr<Zone> FindZoneByProxyId(uint32_t nodeId)
{
   return std::static_pointer_cast<Zone>(
       g_idxZoneByUIN.find([nodeId](NetObj *zone) { return static_cast<Zone *>(zone)->isProxyNode(nodeId); }));
}
} // namespace ClassLookups
