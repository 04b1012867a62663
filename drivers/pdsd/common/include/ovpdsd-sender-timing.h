// The times a storage driver's sender waits on: its HTTP transfer time-out,
// the pause between delivery attempts, the interval between two connection
// set-ups and the clock that interval is measured by. Drivers use the
// defaults of their protocol; tests shorten them instead of sleeping.
#pragma once

#include <cstdint>
#include <ctime>

struct SenderTiming
{
   long transferTimeout;       // seconds
   uint32_t retryPause;        // milliseconds
   uint32_t reconnectInterval; // seconds
   time_t (*clock)();

   static time_t wallClock() { return time(nullptr); }
};
