// Where every value of an item enters, polled or pushed: a disabled item
// and a repeated sample are passed over as accepted.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

bool DataCollectionTarget::processNewDCValue(const std::shared_ptr<DCObject> &item, Timestamp timestamp, const wchar_t *value,
                                             const std::shared_ptr<Table> &, bool allowPastDataPoints)
{
   if ((item->getStatus() == ITEM_STATUS_DISABLED) || (timestamp.asMilliseconds() == item->getLastValueTimestamp()))
      return true;
   if (item->getType() != DCO_TYPE_ITEM)
      return false;
   bool updateStatus = false;
   DataCollectionError result = static_cast<DCItem *>(item.get())->processNewValue(timestamp, value, &updateStatus, allowPastDataPoints);
   if (result != DCE_SUCCESS)
      item->processNewError(result, Timestamp::now());
   if (updateStatus)
      calculateCompoundStatus(false);
   return result == DCE_SUCCESS;
}
