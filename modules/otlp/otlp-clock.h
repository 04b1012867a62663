// The module's clock: seconds since 1970 as the match cache and the metric
// catalog age their entries. The system clock unless a test sets its own
// (null brings the system clock back); set it before requests run.
#pragma once

#include <ctime>

time_t OtlpNow();
void SetOtlpClock(time_t (*clock)());
