// Where every value of an item enters, polled or pushed: a disabled item
// and a repeated sample are passed over as accepted.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"

bool DataCollectionTarget::processNewDCValue(const std::shared_ptr<DCObject> &item, Timestamp timestamp, const wchar_t *value,
                                             const std::shared_ptr<Table> &tableValue, bool allowPastDataPoints)
{
   // Only an equal millisecond time counts as repeated: with the last value at 5000, a sample at
   // 5000 ends here, while one at 4999 goes on and allowPastDataPoints is left to the item.
   if ((item->getStatus() == ITEM_STATUS_DISABLED) || (timestamp.asMilliseconds() == item->getLastValueTimestamp()))
      return true;
   bool updateStatus = false;
   DataCollectionError result;
   // The type test guards the unchecked casts. A table item without a table returns false before
   // completeNewValue, so no error is recorded on it.
   if (item->getType() == DCO_TYPE_ITEM)
      result = static_cast<DCItem *>(item.get())->processNewValue(timestamp, value, &updateStatus, allowPastDataPoints);
   else if ((item->getType() == DCO_TYPE_TABLE) && (tableValue != nullptr))
      result = static_cast<DCTable *>(item.get())->processNewValue(timestamp, tableValue, &updateStatus, allowPastDataPoints);
   else
      return false;
   return completeNewValue(*item, result, updateStatus);
}

// Neither the item's status nor a repeated timestamp is tested here before the item gets the
// value.
bool DataCollectionTarget::processCollectedItemValue(DCItem &item, const std::shared_ptr<DataCollectionOwner> &self, Timestamp timestamp,
                                                     const wchar_t *value, const char *utf8Value)
{
   bool updateStatus = false;
   DataCollectionError result = item.processCollectedValue(self, timestamp, value, utf8Value, &updateStatus);
   return completeNewValue(item, result, updateStatus);
}

bool DataCollectionTarget::completeNewValue(DCObject &item, DataCollectionError result, bool updateStatus)
{
   // The error carries the current time, not the sample's.
   if (result != DCE_SUCCESS)
      item.processNewError(result, Timestamp::now());
   // Tested apart from the result, so a failed value can also bring the object's status up to
   // date.
   if (updateStatus)
      calculateCompoundStatus(false);
   return result == DCE_SUCCESS;
}
