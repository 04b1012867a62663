// The module's clock: seconds since 1970 as the match cache and the metric
// catalog age their entries and as the flush threads count their
// intervals. The system clock unless a test sets its own (null brings the
// system clock back); set it before requests run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

time_t OtlpNow();
void SetOtlpClock(time_t (*clock)());
bool IsOtlpClockReplaced();

// With guard held: waits on the condition until ready() or the seconds have
// passed. A test's clock moves only when the test moves it, so then the
// wait looks at it again every 10 ms instead of sleeping the whole time.
template <typename Ready>
void WaitOnOtlpClock(std::condition_variable &condition, std::unique_lock<std::mutex> &guard, uint32_t seconds, Ready ready)
{
   if (!IsOtlpClockReplaced())
   {
      condition.wait_for(guard, std::chrono::seconds(seconds), ready);
      return;
   }
   time_t deadline = OtlpNow() + static_cast<time_t>(seconds);
   while (!ready() && (OtlpNow() < deadline))
      condition.wait_for(guard, std::chrono::milliseconds(10));
}
