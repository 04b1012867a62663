// The event log writer and the event storm detector: the two threads the
// event processor starts beside itself. The writer owns the events the
// processor hands it and stores each as one event_log row; the detector
// raises AF_EVENT_STORM_DETECTED while the processing rate stays high.
//
// Thread-safety: any thread may queue events or search the queue; the start
// and stop calls run on the processing thread.
#pragma once

#include <ovthread.h>

#include <cstdint>

class Event;

// Hands a processed event to the writer, which deletes it once written or
// refused; its JSON form is made here, on the caller's thread.
void QueueEventForLogWriter(Event *event);

// Forgets the times of earlier database-failure events, so the rate limiter
// starts afresh.
void ResetEventLogRateLimiter();

THREAD StartEventLogWriter();
// Queues the stop marker behind every event already queued; the caller then
// joins the writer's thread.
void StopEventLogWriter();

THREAD StartEventStormDetector();

// A copy of the event with that identifier while it still waits to be
// written, else null; readers of single events look here before event_log.
Event *FindEventInLoggerQueue(uint64_t eventId);

// Events the database kept refusing, given up since the server started.
uint64_t GetEventLogWriterRefusedCount();
