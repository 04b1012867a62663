// The time by which drivers age what they cache in driver data: the wall
// clock, unless a test sets a clock of its own.
#pragma once

#include <ctime>

// Seconds since 1970.
time_t NddTime();

// Null gives the wall clock back. May be changed from any thread.
void SetNddClock(time_t (*clock)());
