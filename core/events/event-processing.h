// What the event processor's threads share: the processing of one event,
// the count of events that left the processor, and the parallel workers'
// side of the queue size and statistics.
//
// Thread-safety: ProcessEvent runs on any processing thread at once for
// different events; the counter is atomic.
#pragma once

#include "ovcore-events-statistics.h"

#include <atomic>
#include <cstdint>
#include <vector>

class Event;

// Processed or dropped; read by the storm detector and the server's metrics.
extern std::atomic<uint64_t> g_processedEventCount;

// Takes over the event. workerNumber is 0 on the single processing thread,
// 1 to N on the parallel workers.
void ProcessEvent(Event *event, int workerNumber);

// While an event storm is declared, everything but the storm event is
// deleted unprocessed and counted; true when the event went so.
bool DropEventInStorm(Event *event);

// The dispatcher's thread body; returns once its workers have stopped.
void ParallelEventProcessor();
uint32_t GetParallelQueuesSize();
std::vector<EventProcessingThreadStats> GetParallelWorkerStats();
