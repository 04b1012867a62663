// The queue of the threshold state writer: the last event a threshold
// recorded waits here, a later one of the same threshold replacing it,
// until the writer's next pass writes it (see StartThresholdStateWriter).
//
// Thread-safety: any thread; the calls never wait for the database.
#pragma once

#include <cstdint>
#include <ctime>

// current_severity, last_event_timestamp and last_event_message (NULL for a
// null message, which must already be cut to its column).
void QueueThresholdLastEvent(uint32_t thresholdId, int severity, time_t timestamp, const wchar_t *message);
