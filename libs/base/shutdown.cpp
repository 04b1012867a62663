// The process-wide shutdown signal, and sleeps that end as soon as it is given.
#include "ovshutdown.h"
#include "ovmutex.h"

#include <algorithm>
#include <atomic>

static std::atomic<bool> s_shutdown{false};
static Condition s_shutdownCondition(true);

void InitiateProcessShutdown()
{
   s_shutdown = true;
   s_shutdownCondition.set();
}

bool IsShutdownInProgress()
{
   return s_shutdown;
}

bool SleepAndCheckForShutdownEx(uint32_t milliseconds)
{
   return s_shutdownCondition.wait(milliseconds);
}

bool SleepAndCheckForShutdown(uint32_t seconds)
{
   if (seconds == UINT32_MAX)
      return s_shutdownCondition.wait(INFINITE);
   // Condition waits take 32-bit milliseconds; long sleeps go in slices.
   uint64_t remaining = static_cast<uint64_t>(seconds) * 1000;
   while (remaining > 0)
   {
      uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(remaining, 3600000));
      if (s_shutdownCondition.wait(slice))
         return true;
      remaining -= slice;
   }
   return IsShutdownInProgress();
}
