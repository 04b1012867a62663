// What the server's statistics read of alarms and event processing: the alarm count and memory,
// the alarm writer's backlog, the event queues' sizes and the processing threads' counts.
#include "ovcore-events-statistics.h"

#include "alarm-list.h"
#include "alarm-writer.h"
#include "event-processing.h"
#include "ovcore-events-builder.h"

uint32_t GetAlarmCount()
{
   AlarmListLock lock;
   return static_cast<uint32_t>(g_alarmList.size());
}

uint64_t GetAlarmMemoryUsage()
{
   AlarmListLock lock;
   return g_alarmList.memoryUsage();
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
