// The collector's worker: one due item, collected on the object that
// collects it, its outcome handed to the item. The busy flag set by the
// queueing is cleared here on every path, which also completes a deletion
// that waited for the collection.
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-notify-codes.h>
#include <ovlog.h>
#include <ovshutdown.h>

static const wchar_t COLLECTOR_DEBUG_TAG[] = L"dc.collector";

ThreadPool *g_dataCollectorThreadPool = nullptr;

// The owner itself, or the source node when it may collect for the owner:
// a chassis through its controller, any other owner when the node trusts it.
std::shared_ptr<DataCollectionTarget> FindItemSource(const std::shared_ptr<DataCollectionTarget> &owner, DCObject *item)
{
   uint32_t sourceId = owner->getEffectiveSourceNode(item);
   if (sourceId == 0)
      return owner;
   auto node = std::static_pointer_cast<DataCollectionTarget>(FindObjectById(sourceId, OBJECT_NODE));
   bool allowed = (node != nullptr) && (((owner->getObjectClass() == OBJECT_CHASSIS) && (owner->getCollectorNodeId() == sourceId)) ||
                                        node->isTrustedObject(owner->getId()));
   return allowed ? node : nullptr;
}

// Null marks the item unsupported.
static std::shared_ptr<DataCollectionTarget> FindCollectingObject(const std::shared_ptr<DataCollectionTarget> &owner, DCObject *item)
{
   std::shared_ptr<DataCollectionTarget> source = FindItemSource(owner, item);
   if (source == nullptr)
      item->setStatus(ITEM_STATUS_NOT_SUPPORTED, true, false);
   return source;
}

static void ReactivateUnsupported(DCObject *item)
{
   if (item->getStatus() == ITEM_STATUS_NOT_SUPPORTED)
      item->setStatus(ITEM_STATUS_ACTIVE, true, false);
}

// A table item's value goes to table, a single value to buffer.
static DataCollectionError CollectItemValue(DataCollectionTarget *source, DCObject *item, wchar_t *buffer, std::shared_ptr<Table> *table)
{
   if (item->getType() == DCO_TYPE_ITEM)
      return CollectMetricValue(source, static_cast<DCItem *>(item), buffer);
   if (item->getType() == DCO_TYPE_TABLE)
   {
      DataCollectionError result;
      *table = CollectTableValue(source, static_cast<DCTable *>(item), &result);
      return result;
   }
   return DCE_NOT_SUPPORTED;
}

static void ApplyCollectionResult(DataCollectionError result, const std::shared_ptr<DataCollectionTarget> &owner,
                        const std::shared_ptr<DCObject> &item, Timestamp timestamp, const wchar_t *value,
                        const std::shared_ptr<Table> &table)
{
   if ((result == DCE_NOT_SUPPORTED) && (item->getFlags() & DCObject::UNSUPPORTED_AS_ERROR))
      result = DCE_COLLECTION_ERROR;
   switch (result)
   {
      case DCE_SUCCESS:
         ReactivateUnsupported(item.get());
         owner->processNewDCValue(item, timestamp, value, table, false);
         break;
      case DCE_COMM_ERROR:
         item->processNewError(result, Timestamp::now());
         break;
      case DCE_NOT_SUPPORTED:
         item->setStatus(ITEM_STATUS_NOT_SUPPORTED, true, false);
         break;
      case DCE_NO_SUCH_INSTANCE:
      case DCE_COLLECTION_ERROR:
      case DCE_INVALID_DATA:
         ReactivateUnsupported(item.get());
         item->processNewError(result, Timestamp::now());
         break;
      default:
         break;
   }
}

static void AnswerForcedPoll(DCObject *item)
{
   int sessionId = item->processForcePoll();
   if (sessionId != -1)
      NotifyClientSession(static_cast<uint32_t>(sessionId), NOTIFY_FORCE_DCI_POLL, item->getOwnerId());
}

// What follows the checks of the owner: the collection and its outcome,
// then the poll time, also when nothing could be collected.
static void CollectForOwner(const std::shared_ptr<DataCollectionTarget> &owner, const std::shared_ptr<DCObject> &item,
                            const wchar_t *name)
{
   ovlog_debug_tag(COLLECTOR_DEBUG_TAG, 8, L"DataCollector(): processing DC object %u \"%ls\" owner=%u sourceNode=%u", item->getId(), name,
                   owner->getId(), item->getSourceNode());
   std::shared_ptr<DataCollectionTarget> source = FindCollectingObject(owner, item.get());
   Timestamp timestamp = Timestamp::now();
   if (source == nullptr)
   {
      ovlog_debug_tag(COLLECTOR_DEBUG_TAG, 5,
                      L"Attempt to collect data from non-existing or inaccessible node (DCI=[%u] \"%ls\" target=[%u] sourceNode=[%u])",
                      item->getId(), name, owner->getId(), item->getSourceNode());
   }
   else if (!IsShutdownInProgress())
   {
      wchar_t buffer[DCI_VALUE_BUFFER_SIZE] = L"";
      std::shared_ptr<Table> table;
      DataCollectionError result = CollectItemValue(source.get(), item.get(), buffer, &table);
      ApplyCollectionResult(result, owner, item, timestamp, buffer, table);
      AnswerForcedPoll(item.get());
   }
   item->setLastPollTime(timestamp.asMilliseconds());
}

void DataCollector(const std::shared_ptr<DCObject> &item)
{
   auto owner = std::dynamic_pointer_cast<DataCollectionTarget>(item->getOwner());
   SharedString name = item->getName();
   if (item->isScheduledForDeletion())
   {
      ovlog_debug_tag(COLLECTOR_DEBUG_TAG, 7, L"DataCollector(): about to destroy DC object [%u] \"%ls\" owner=[%u]", item->getId(), name.cstr(),
                      (owner != nullptr) ? owner->getId() : 0);
   }
   else if (owner == nullptr)
   {
      ovlog_debug_tag(COLLECTOR_DEBUG_TAG, 3, L"DataCollector: attempt to collect data for non-existing node (DCI=[%u] \"%ls\")", item->getId(),
                      name.cstr());
      item->setLastPollTime(GetCurrentTimeMs());
   }
   else if (!IsShutdownInProgress())
   {
      CollectForOwner(owner, item, name);
   }
   item->clearBusyFlag();
}

void CollectQueuedItem(const std::shared_ptr<void> &item)
{
   DataCollector(std::static_pointer_cast<DCObject>(item));
}
