#include "ovcore-classes-wireless-clock.h"

#include <atomic>

static std::atomic<time_t (*)()> s_clock{nullptr};

time_t WirelessNow()
{
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetWirelessClock(time_t (*clock)())
{
   s_clock = clock;
}
