// Process shutdown signal. One call to InitiateProcessShutdown tells every
// thread that the process is stopping: loops test IsShutdownInProgress and
// sleep with SleepAndCheckForShutdown so they wake at once. The signal is
// never withdrawn. Thread-safe.
#pragma once

#include "ovtypes.h"

void InitiateProcessShutdown();
bool IsShutdownInProgress();

// Sleeps up to the given seconds (UINT32_MAX = until shutdown); true when
// shutdown has begun, before or during the sleep.
bool SleepAndCheckForShutdown(uint32_t seconds);
// The same with milliseconds.
bool SleepAndCheckForShutdownEx(uint32_t milliseconds);
