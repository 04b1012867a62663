// Inside of the alarm manager: the expiration time, and single passes of
// the two timer threads, which tests drive with the alarm clock.
//
// Thread-safety: the time from any thread; a pass takes the alarm list lock
// itself.
#pragma once

#include <cstdint>

// "Alarms.ResolveExpirationTime" as last read; 0 keeps resolved alarms.
uint32_t GetAlarmResolveExpirationTime();

// Posts the time-out events, ends sticky acknowledgements whose time-out
// passed and terminates resolved alarms past the expiration time.
void RunAlarmWatchdogPass();
// Runs the root-cause script of every alarm that has one and no parent.
void RunRootCauseUpdate();
