#include "ovcore-datacoll-statistics.h"
#include "ovcore-objects-template-updates.h"

int64_t GetDCICacheLoaderQueueSize()
{
   return -1;
}

int64_t GetTemplateUpdateQueueSize()
{
   return static_cast<int64_t>(g_templateUpdateQueue.size());
}

int GetDataCollectionItemCount(const NetObj &)
{
   return 0;
}

uint64_t GetDataCollectionCacheMemoryUsage(const NetObj &)
{
   return 0;
}
