// The standby's end of the cluster data feed: each value the active node
// fed goes to its single-value DCI, whose last value and cache it warms.
// A value of an object this node does not have, of a table, or of a DCI
// the object does not hold is turned away.
#include "ovcore-server-ha-sync.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-lookup.h"

#include <ovtime.h>

bool HAFeedValueToItem(uint32_t objectId, uint32_t dciId, int64_t timestamp, const wchar_t *rawValue, const wchar_t *value, bool stored,
                       bool anomaly)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr || !object->isDataCollectionTarget())
      return false;
   std::shared_ptr<DCObject> dci = static_cast<DataCollectionTarget &>(*object).getDCObjectById(dciId, 0);
   if (dci == nullptr || dci->getType() != DCO_TYPE_ITEM)
      return false;
   static_cast<DCItem &>(*dci).feedValueFromPeer(Timestamp::fromMilliseconds(timestamp), rawValue, value, stored, anomaly);
   return true;
}
