// The moving average of the item poller's passes, in milliseconds.
#include "ovcore-datacoll-queuing.h"

#include <algorithm>
#include <limits>

static constexpr uint64_t FRACTION_SCALE = 2048;
static constexpr uint64_t OLD_WEIGHT = 2041;
static constexpr uint64_t NEW_WEIGHT = 7;

std::atomic<uint32_t> g_averageDCIQueuingTime{0};

void UpdateDCIQueuingTime(DCIQueuingAverage *average, uint64_t elapsedMs)
{
   if (average->started)
      average->fixedPoint = (average->fixedPoint * OLD_WEIGHT + elapsedMs * NEW_WEIGHT * FRACTION_SCALE) / FRACTION_SCALE;
   else
      average->fixedPoint = elapsedMs * FRACTION_SCALE;
   average->started = true;
   uint64_t milliseconds = average->fixedPoint / FRACTION_SCALE;
   g_averageDCIQueuingTime.store(static_cast<uint32_t>(std::min<uint64_t>(milliseconds, std::numeric_limits<uint32_t>::max())),
                                 std::memory_order_relaxed);
}

uint32_t GetAverageDCIQueuingTime()
{
   return g_averageDCIQueuingTime.load(std::memory_order_relaxed);
}
