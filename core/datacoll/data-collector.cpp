// Start and stop of the data collector: its thread pools, the cache loader and the item poller,
// which each second has every target queue its due items in batches.
#include "dc-item-cache-internal.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-queuing.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-datacoll.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-startup-completion.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-kernel-watchdog.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthread.h>
#include <ovthreadpool.h>

static const wchar_t POLLER_DEBUG_TAG[] = L"dc.poller";
static constexpr size_t COLLECTOR_STACK_SIZE = 0x40000;
static constexpr uint64_t POLLER_WATCHDOG_LIMIT = 10;
static constexpr size_t POLLER_BATCH_SIZE = 4096;

static THREAD s_itemPoller = INVALID_THREAD_HANDLE;

// The indexes of every class that collects data, in the order they are visited.
static ObjectIndex *const TARGET_INDEXES[] = {
   &g_idxAccessPointById, &g_idxChassisById,      &g_idxCircuitById,         &g_idxCloudDomainById,       &g_idxClusterById,
   &g_idxCollectorById,   &g_idxFacilityById,     &g_idxPowerDomainById,     &g_idxCoolingZoneById,       &g_idxRoomById,
   &g_idxMobileDeviceById, &g_idxNodeById,        &g_idxRackById,            &g_idxResourceById,          &g_idxSensorById,
   &g_idxTrafficObserverById, &g_idxObservationPointById,
};

// Requests are queued a few thousand at a time rather than a target's at a
// time: each queueing takes the pool's lock from its workers, and a poller
// made to wait for it loses its core to them.
static void QueueItemsOfIndex(ObjectIndex *index, uint32_t watchdogId)
{
   std::vector<PoolCall> batch;
   batch.reserve(POLLER_BATCH_SIZE);
   index->forEach([watchdogId, &batch](NetObj *object) {
      if (IsShutdownInProgress())
         return EnumerationCallbackResult::STOP;
      WatchdogNotify(watchdogId);
      ovlog_debug_tag(POLLER_DEBUG_TAG, 8, L"ItemPoller: calling DataCollectionTarget::queueItemsForPolling for object %ls [%u]",
                      object->getName(), object->getId());
      static_cast<DataCollectionTarget *>(object)->queueItemsForPolling(&batch);
      if (batch.size() >= POLLER_BATCH_SIZE)
      {
         ThreadPoolExecuteCalls(g_dataCollectorThreadPool, std::move(batch));
         batch.clear();
         batch.reserve(POLLER_BATCH_SIZE);
      }
      return EnumerationCallbackResult::CONTINUE;
   });
   ThreadPoolExecuteCalls(g_dataCollectorThreadPool, std::move(batch));
}

// A fenced server stops polling for good.
static void ItemPoller()
{
   ThreadSetName("ItemPoller");
   ovlog_debug_tag(POLLER_DEBUG_TAG, 1, L"DCI poller thread started");
   WaitForServerStartupCompletion();
   ovlog_debug_tag(POLLER_DEBUG_TAG, 4, L"DCI poller thread activated");
   uint32_t watchdogId = WatchdogAddThread(L"Item Poller", POLLER_WATCHDOG_LIMIT);
   DCIQueuingAverage average;
   while (!SleepAndCheckForShutdown(1))
   {
      WatchdogNotify(watchdogId);
      if (HACheckFence())
         break;
      ovlog_debug_tag(POLLER_DEBUG_TAG, 8, L"ItemPoller: wakeup");
      int64_t startTime = GetCurrentTimeMs();
      for (ObjectIndex *index : TARGET_INDEXES)
         QueueItemsOfIndex(index, watchdogId);
      UpdateDCIQueuingTime(&average, static_cast<uint64_t>(GetCurrentTimeMs() - startTime));
   }
   ovlog_debug_tag(POLLER_DEBUG_TAG, 1, L"DCI poller thread stopped");
}

void InitDataCollector()
{
   g_dataCollectorThreadPool = ThreadPoolCreate(L"DATACOLL", ConfigReadInt(L"ThreadPool.DataCollector.BaseSize", 10),
                                                ConfigReadInt(L"ThreadPool.DataCollector.MaxSize", 250), COLLECTOR_STACK_SIZE);
   g_thresholdEventThreadPool = ThreadPoolCreate(L"THREVT", 2, 4);
   StartCacheLoaderThread();
   s_itemPoller = ThreadCreateEx(ItemPoller);
   ScheduleActiveThresholdRepeats();
}

void ShutdownCacheLoaderQueue()
{
   g_dciCacheLoaderQueue.setShutdownMode();
}

void ShutdownDataCollector()
{
   ThreadJoin(s_itemPoller);
   s_itemPoller = INVALID_THREAD_HANDLE;
   JoinCacheLoaderThread();
   ThreadPoolDestroy(g_dataCollectorThreadPool);
   g_dataCollectorThreadPool = nullptr;
   ThreadPoolDestroy(g_thresholdEventThreadPool);
   g_thresholdEventThreadPool = nullptr;
}

