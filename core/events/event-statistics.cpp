#include "ovcore-events-statistics.h"

#include "alarm-writer.h"
#include "event-processing.h"
#include "ovcore-events-builder.h"

uint32_t GetAlarmCount()
{
   return 0;
}

uint64_t GetAlarmMemoryUsage()
{
   return 0;
}

uint32_t GetAlarmDBWriterQueueSize()
{
   return static_cast<uint32_t>(GetAlarmWriterBacklog());
}

uint32_t GetEventProcessorQueueSize()
{
   return static_cast<uint32_t>(g_eventQueue.size()) + GetParallelQueuesSize();
}

std::vector<EventProcessingThreadStats> GetEventProcessingThreadStats()
{
   return GetParallelWorkerStats();
}
