#include "ovcore-datacoll-statistics.h"
#include "ovcore-objects-template-updates.h"

uint64_t GetRawDataWriterQueueSize()
{
   return 0;
}

uint64_t GetRawDataWriterMemoryUsage()
{
   return 0;
}

DBWriterRequestCounters GetDBWriterRequestCounters()
{
   return DBWriterRequestCounters{0, 0, 0};
}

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
