// Clocks of the process. Wall-clock time is for time stamps that people and
// the database read; the monotonic clock is for intervals and deadlines,
// which must not jump when the system time is set. Thread-safe.
#pragma once

#include "ovtypes.h"
#include <ctime>

// Milliseconds since 1970 (UTC) from the system clock.
int64_t GetCurrentTimeMs();

// Milliseconds of a clock that only moves forward (time since the host started).
int64_t GetMonotonicClockTime();

// Broken-down local time of a time stamp in seconds since 1970.
struct tm LocalTime(time_t t);
