#include "ovcore-events-statistics.h"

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
   return 0;
}

uint32_t GetEventProcessorQueueSize()
{
   return 0;
}

std::vector<EventProcessingThreadStats> GetEventProcessingThreadStats()
{
   return {};
}
