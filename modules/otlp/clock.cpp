// The module's clock, replaceable by tests so that expiry and flush
// intervals are tested without waiting.
#include "otlp-clock.h"

#include <atomic>

static std::atomic<time_t (*)()> s_clock{nullptr};

time_t OtlpNow()
{
   time_t (*clock)() = s_clock.load(std::memory_order_acquire);
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetOtlpClock(time_t (*clock)())
{
   s_clock.store(clock, std::memory_order_release);
}

bool IsOtlpClockReplaced()
{
   return s_clock.load(std::memory_order_acquire) != nullptr;
}
