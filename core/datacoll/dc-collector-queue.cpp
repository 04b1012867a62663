// Queueing a target's due items for collection. Items that reach a device
// through a node are serialized per node and origin, so that a slow device
// holds one worker per protocol; with connectivity required, items whose
// node cannot be reached over their protocol wait half a status poll
// instead of taking a worker.
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-settings.h"

#include <ovlog.h>
#include <ovsrvflags.h>

static const wchar_t QUEUE_DEBUG_TAG[] = L"obj.dc.queue";

static constexpr size_t SERIALIZATION_KEY_SIZE = 32;

static uint32_t SensorGateway(const DataCollectionTarget &target)
{
   return (target.getObjectClass() == OBJECT_SENSOR) ? target.getCollectorNodeId() : 0;
}

// The node whose state decides; null when there is none to check.
static std::shared_ptr<DataCollectionTarget> NodeToCheck(const std::shared_ptr<DataCollectionTarget> &target, uint32_t sourceId)
{
   uint32_t nodeId = sourceId;
   if ((nodeId == 0) && (target->getObjectClass() == OBJECT_NODE))
      return target;
   if (nodeId == 0)
      nodeId = SensorGateway(*target);
   return (nodeId != 0) ? std::static_pointer_cast<DataCollectionTarget>(FindObjectById(nodeId, OBJECT_NODE)) : nullptr;
}

// The node the request goes to when the item names none.
static uint32_t DefaultSerializationNode(const DataCollectionTarget &target, int origin)
{
   if ((origin == DCI_ORIGIN_MODBUS) && (target.getObjectClass() == OBJECT_SENSOR))
   {
      uint32_t gateway = SensorGateway(target);
      return (gateway != 0) ? gateway : target.getId();
   }
   return target.getId();
}

static void DeferItem(const DataCollectionTarget &target, DCObject *item, time_t now, const wchar_t *reason)
{
   ovlog_debug_tag(QUEUE_DEBUG_TAG, 8, L"DataCollectionTarget(%ls)->QueueItemsForPolling(): item %d \"%ls\" skipped because %ls",
                   target.getName(), item->getId(), item->getName().cstr(), reason);
   item->setPollingDeferredUntil(now + g_statusPollingInterval / 2);
   item->clearBusyFlag();
}

// False when the item was skipped.
static bool QueueConnectivityBoundItem(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<DCObject> &item,
                                       int origin, bool requireConnectivity, time_t now)
{
   uint32_t sourceId = target->getEffectiveSourceNode(item.get());
   std::shared_ptr<DataCollectionTarget> node = requireConnectivity ? NodeToCheck(target, sourceId) : nullptr;
   const wchar_t *reason = (node != nullptr) ? node->getUnreachableReason(origin) : nullptr;
   if (reason != nullptr)
   {
      DeferItem(*target, item.get(), now, reason);
      return false;
   }
   if (sourceId == 0)
      sourceId = DefaultSerializationNode(*target, origin);
   wchar_t key[SERIALIZATION_KEY_SIZE];
   swprintf(key, SERIALIZATION_KEY_SIZE, L"%08X/%ls", sourceId, DCObject::getDataProviderName(origin));
   ThreadPoolExecuteSerialized(g_dataCollectorThreadPool, key, DataCollector, item);
   return true;
}

void DataCollectionTarget::queueItemsForPolling(std::vector<PoolCall> *batch)
{
   if ((getStatus() == STATUS_UNMANAGED) || isDataCollectionDisabled() || isDeleted())
      return;
   time_t now = time(nullptr);
   bool requireConnectivity = getCustomAttributeAsBoolean(L"SysConfig:DataCollection.Scheduler.RequireConnectivity",
                                                          IsServerFlagSet(AF_DC_SCHEDULER_REQUIRES_CONNECTIVITY));
   SharedObjectArray<DCObject> dueItems = getDCObjectsByFilter(
      [now](DCObject *item) {
         if (!item->isReadyForPolling(now))
            return false;
         item->setBusyFlag();
         return true;
      },
      0);
   auto target = std::static_pointer_cast<DataCollectionTarget>(self());
   // Asked once: an item's name is read under its lock, and the walk
   // must not pay that for every item while the line is filtered out.
   bool logQueued = ovlog_get_debug_level_tag(QUEUE_DEBUG_TAG) >= 8;
   for (const std::shared_ptr<DCObject> &item : dueItems)
   {
      int origin = item->getOrigin();
      if (!IsNodeBoundOrigin(origin))
         batch->push_back(PoolCall{CollectQueuedItem, item});
      else if (!QueueConnectivityBoundItem(target, item, origin, requireConnectivity, now))
         continue;
      if (logQueued)
         ovlog_debug_tag(QUEUE_DEBUG_TAG, 8, L"DataCollectionTarget(%ls)->QueueItemsForPolling(): item %d \"%ls\" added to queue",
                         getName(), item->getId(), item->getName().cstr());
   }
}
