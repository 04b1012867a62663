// The threshold state writer's side of a threshold's row: the state moves
// written at once, and the last events and refused moves waiting for the
// writer's next pass (see StartThresholdStateWriter).
//
// Thread-safety: any thread. The moves of one threshold come from one
// thread at a time (its item's check), in their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// current_state at the moment of the move, on the caller's thread. A move
// the database refuses goes to the writer, which tries it again after
// growing pauses; while it waits there, later moves of that threshold wait
// behind it, so the row never falls back to an older state.
void SaveThresholdState(uint32_t thresholdId, bool reached);

// current_severity, last_event_timestamp and last_event_message (NULL for a
// null message; its first length characters, which must fit the column). A
// later one of the same threshold replaces it while it waits; never waits
// for the database.
void QueueThresholdLastEvent(uint32_t thresholdId, int severity, time_t timestamp, const wchar_t *message, size_t length);
