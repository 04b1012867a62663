// Waiting in kernel tests for what another thread brings about: the
// condition is polled every 20 ms, and the limit only guards against a hang.
#pragma once

#include <ovthread.h>
#include <ovtime.h>

template <typename Condition> bool WaitFor(Condition condition, int timeoutMs = 15000)
{
   int64_t end = GetMonotonicClockTime() + timeoutMs;
   while (!condition())
   {
      if (GetMonotonicClockTime() > end)
         return false;
      ThreadSleepMs(20);
   }
   return true;
}
