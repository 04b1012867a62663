#include "dc-item-cache-internal.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-datacoll.h"

#include <ovthreadpool.h>

// Only the threshold event pool and the cache loader run so far: repeats
// of active thresholds are scheduled on the pool.
void InitDataCollector()
{
   g_thresholdEventThreadPool = ThreadPoolCreate(L"THREVT", 2, 4);
   StartCacheLoaderThread();
}

void ShutdownCacheLoaderQueue()
{
   g_dciCacheLoaderQueue.setShutdownMode();
}

void ShutdownDataCollector()
{
   JoinCacheLoaderThread();
   ThreadPoolDestroy(g_thresholdEventThreadPool);
   g_thresholdEventThreadPool = nullptr;
}

void StartV5DataMigration() {}

void ShutdownV5DataMigration() {}

void UpdateTSDBAggregationPolicies() {}

void CheckAggregationBackfill() {}
