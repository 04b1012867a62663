// The client's bulk change of an owner's items: the fields the message
// carries are read once and applied to every listed item the user may see.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovcp.h>
#include <ovcp-fields.h>

namespace
{
// The optional fields of one bulk change; -1 and null: not given.
struct BulkChange
{
   int scheduleType = -1;
   int retentionType = -1;
   // The message hands out its strings as allocated buffers, so they are released with MemFree and
   // not with delete.
   std::unique_ptr<wchar_t, decltype(&MemFree)> pollingInterval{nullptr, MemFree};
   std::unique_ptr<wchar_t, decltype(&MemFree)> retentionTime{nullptr, MemFree};
   std::unique_ptr<wchar_t, decltype(&MemFree)> unitName{nullptr, MemFree};
   // A flag of its own, so that every time value, 0 included, can be sent as a real one.
   bool hasThresholdDisableEndTime = false;
   time_t thresholdDisableEndTime = 0;

   explicit BulkChange(const OVCPMessage &msg)
   {
      // The field is looked up first, since the value alone would not tell a missing field from
      // one that was sent.
      if (msg.isFieldExist(VID_POLLING_SCHEDULE_TYPE))
         scheduleType = msg.getFieldAsInt16(VID_POLLING_SCHEDULE_TYPE);
      if (msg.isFieldExist(VID_RETENTION_TYPE))
         retentionType = msg.getFieldAsInt16(VID_RETENTION_TYPE);
      pollingInterval.reset(msg.getFieldAsString(VID_POLLING_INTERVAL));
      retentionTime.reset(msg.getFieldAsString(VID_RETENTION_TIME));
      unitName.reset(msg.getFieldAsString(VID_UNITS_NAME));
      hasThresholdDisableEndTime = msg.isFieldExist(VID_THRESHOLDS_DISABLE_END_TIME);
      thresholdDisableEndTime = msg.getFieldAsTime(VID_THRESHOLDS_DISABLE_END_TIME);
   }

   void applyTo(DCObject *item) const
   {
      if (pollingInterval != nullptr)
         item->setPollingInterval(pollingInterval.get());
      if (retentionTime != nullptr)
         item->setRetention(retentionTime.get());
      if (scheduleType != -1)
         item->setPollingIntervalType(scheduleType);
      if (retentionType != -1)
         item->setRetentionType(retentionType);
      // The type test makes the cast valid. Tables in the same list skip the unit but still get
      // the other changes.
      if ((unitName != nullptr) && (item->getType() == DCO_TYPE_ITEM))
         static_cast<DCItem *>(item)->setUnitName(unitName.get());
      if (hasThresholdDisableEndTime)
         item->setThresholdDisableEndTime(thresholdDisableEndTime);
   }
};
} // namespace

// Returns how many items were changed. Unknown ids and items the user may not see are passed over
// without an error, and an id listed twice is applied and counted twice.
int DataCollectionOwner::updateMultipleDCObjects(const OVCPMessage &msg, uint32_t userId)
{
   IntegerArray<uint32_t> itemIds = ReadInt32Array(msg, VID_ITEM_LIST);
   if (itemIds.isEmpty())
      return 0;
   BulkChange change(msg);

   int count = 0;
   // A read lock is enough, as the items change but the list does not.
   m_itemsLock.readLock();
   for (uint32_t itemId : itemIds)
   {
      std::shared_ptr<DCObject> item = findDCObject([itemId](DCObject *candidate) { return candidate->getId() == itemId; });
      if ((item == nullptr) || !item->hasAccess(userId))
         continue;
      change.applyTo(item.get());
      NotifyClientsOnDCIUpdate(*this, *item);
      count++;
   }
   m_itemsLock.unlock();

   // Only marks the change, once for the whole batch; applyDCIChanges acts on the mark later.
   if (count > 0)
      markItemsChanged(true);
   return count;
}
