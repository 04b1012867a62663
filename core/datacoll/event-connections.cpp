// Events reach the items of data collection targets and the background SQL
// writer only through what is installed here.
#include "ovcore-datacoll-event-connections.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-events-alarm-row-queue.h"
#include "ovcore-events-item-lookup.h"

static std::shared_ptr<DCObject> FindItem(const NetObj &source, uint32_t dciId)
{
   if (!source.isDataCollectionTarget())
      return nullptr;
   return static_cast<const DataCollectionOwner &>(source).getDCObjectById(dciId, 0);
}

static std::shared_ptr<DCObjectInfo> ItemDescriptor(const NetObj &source, uint32_t dciId)
{
   std::shared_ptr<DCObject> item = FindItem(source, dciId);
   return (item != nullptr) ? item->createDescriptor() : nullptr;
}

static SharedString ItemComments(const NetObj &source, uint32_t dciId)
{
   std::shared_ptr<DCObject> item = FindItem(source, dciId);
   return (item != nullptr) ? item->getComments() : SharedString();
}

static void QueueAlarmRow(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values)
{
   QueueSQLRequest(query, count, sqlTypes, values);
}

void ConnectEventsToDataCollection()
{
   SetEventItemLookup({ItemDescriptor, ItemComments});
   SetAlarmRowQueue(QueueAlarmRow);
}
