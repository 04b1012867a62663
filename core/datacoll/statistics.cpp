// Load figures of data collection: the cache loader and template update queues, and the items
// and value cache memory of a target.
#include "ovcore-datacoll-statistics.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll.h"
#include "ovcore-datacoll-template-updates.h"

int64_t GetDCICacheLoaderQueueSize()
{
   return static_cast<int64_t>(g_dciCacheLoaderQueue.size());
}

int64_t GetTemplateUpdateQueueSize()
{
   return static_cast<int64_t>(g_templateUpdateQueue.size());
}

int GetDataCollectionItemCount(const NetObj &target)
{
   if (!target.isDataCollectionTarget())
      return 0;
   int count = 0;
   static_cast<const DataCollectionOwner &>(target).enumDCObjects(
       [](const std::shared_ptr<DCObject> &, uint32_t, void *context)
       {
          (*static_cast<int *>(context))++;
          return true;
       },
       &count);
   return count;
}

// Only single-value items keep a value cache.
uint64_t GetDataCollectionCacheMemoryUsage(const NetObj &target)
{
   if (!target.isDataCollectionTarget())
      return 0;
   return static_cast<const DataCollectionTarget &>(target).getCacheMemoryUsage();
}
