// The drivers' cache clock.
#include "ndd-clock.h"

#include <atomic>

namespace
{
std::atomic<time_t (*)()> s_clock{nullptr};
} // namespace

time_t NddTime()
{
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetNddClock(time_t (*clock)())
{
   s_clock.store(clock);
}
