// The queue of the threshold state writer: what a threshold check or a
// recorded event changed in a threshold's row waits here, the latest
// change of each threshold replacing an earlier one, until the writer's
// next pass writes it (see StartThresholdStateWriter).
//
// Thread-safety: any thread; the calls never wait for the database.
#pragma once

#include <cstdint>
#include <ctime>

// current_state of the threshold's row.
void QueueThresholdStateSave(uint32_t thresholdId, bool reached);
// current_severity, last_event_timestamp and last_event_message (NULL for a
// null message, which must already be cut to its column).
void QueueThresholdLastEvent(uint32_t thresholdId, int severity, time_t timestamp, const wchar_t *message);
