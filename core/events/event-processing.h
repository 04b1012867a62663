// What the event processor's threads share: the processing of one event,
// the count of events that left the processor, and the parallel workers'
// side of the queue size and statistics.
//
// Thread-safety: ProcessEvent runs on any processing thread at once for
// different events; the counter is atomic (striped).
#pragma once

#include "ovcore-events-queue.h"
#include "ovcore-events-statistics.h"
#include "ovcore-kernel-striped-count.h"

#include <ovqueue.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class Event;

// Processed or dropped; read by the storm detector and the server's metrics.
// Striped: every processing thread counts each of its events.
extern StripedCount g_processedEventCount;

// Takes over the event. workerNumber is 0 on the single processing thread,
// 1 to N on the parallel workers.
void ProcessEvent(Event *event, int workerNumber);

// While an event storm is declared, everything but the storm event is
// deleted unprocessed and counted; true when the event went so.
bool DropEventInStorm(Event *event);

// Hands every event of the queue in order to handle until the stop marker
// or a fenced node, when the events left of the last batch are deleted.
// idle runs whenever idleTimeout milliseconds pass without an event
// (UINT32_MAX: never); batchDone after each batch taken from the queue,
// with its size, the last one included.
void ConsumeEvents(
    ObjectQueue<Event> &queue, uint32_t idleTimeout, const std::function<void(Event *)> &handle, const std::function<void()> &idle = [] {},
    const std::function<void(size_t)> &batchDone = [](size_t) {});
void ConsumeEvents(
    EventQueue &queue, uint32_t idleTimeout, const std::function<void(Event *)> &handle, const std::function<void()> &idle = [] {},
    const std::function<void(size_t)> &batchDone = [](size_t) {});

// Starts fetching the lines of the event that every processing thread
// reads and changes first.
void PrefetchEvent(const Event *event);

// The dispatcher's thread body; returns once its workers have stopped.
void ParallelEventProcessor();
uint32_t GetParallelQueuesSize();
std::vector<EventProcessingThreadStats> GetParallelWorkerStats();
