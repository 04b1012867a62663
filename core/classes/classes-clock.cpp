// The object classes' clock: the system clock, or the one a test set in its place.
#include "ovcore-classes-clock.h"

#include <atomic>

static std::atomic<time_t (*)()> s_clock{nullptr};

time_t ClassesNow()
{
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetClassesClock(time_t (*clock)())
{
   s_clock = clock;
}
