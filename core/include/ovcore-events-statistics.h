// Load and size figures of the event subsystem that the server's statistics,
// queue gauges and console read: active alarms, the alarm and event log
// writers' backlogs, the event processor's queues and the parallel event
// processing workers. The alarm writer's backlog reads 0 until the writer
// is built.
//
// Thread-safety: any thread; each figure is read under its owner's lock.
#pragma once

#include <cstdint>
#include <vector>

uint32_t GetAlarmCount();
// Estimated bytes held by the list of active alarms.
uint64_t GetAlarmMemoryUsage();
uint32_t GetAlarmDBWriterQueueSize();
uint32_t GetEventLogWriterQueueSize();
// The main queue and the queues of every parallel worker together.
uint32_t GetEventProcessorQueueSize();

// Wait times in milliseconds, between the dispatcher queueing an event and
// its worker taking it.
struct EventProcessingThreadStats
{
   uint64_t processedEvents;
   uint32_t averageWaitTime;
   uint32_t maxWaitTime;
   uint32_t queueSize;
   uint32_t bindings;
};
// One entry per parallel event processing worker, in worker order; empty
// when parallel processing is off.
std::vector<EventProcessingThreadStats> GetEventProcessingThreadStats();
