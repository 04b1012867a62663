#include "ovcore-datacoll-threshold.h"
#include "ovcore-datacoll.h"

#include <ovthreadpool.h>

// Only the threshold event pool runs so far: repeats of active thresholds
// are scheduled on it.
void InitDataCollector()
{
   g_thresholdEventThreadPool = ThreadPoolCreate(L"THREVT", 2, 4);
}

void ShutdownCacheLoaderQueue() {}

void ShutdownDataCollector()
{
   ThreadPoolDestroy(g_thresholdEventThreadPool);
   g_thresholdEventThreadPool = nullptr;
}

void StartV5DataMigration() {}

void ShutdownV5DataMigration() {}

void UpdateTSDBAggregationPolicies() {}

void CheckAggregationBackfill() {}
