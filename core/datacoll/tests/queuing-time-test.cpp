// The poller's moving average of its pass time, also for passes of minutes.
#include <ovcore-datacoll-queuing.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct AverageCase
{
   std::vector<uint64_t> passes;
   uint32_t average;
};

TEST(QueuingTimeTest, TheAverageFollowsItsPassesAtAnyLength)
{
   const AverageCase cases[] = {
      {{0}, 0},
      {{250}, 250},
      {{0, 10000}, 34},
      {{1000, 1000, 1000}, 1000},
      {{5000, 5000, 5000, 5000}, 5000},
      {{600000, 600000}, 600000},
      {{3000000000, 3000000000}, 3000000000},
   };
   for (const AverageCase &c : cases)
   {
      DCIQueuingAverage average;
      for (uint64_t elapsed : c.passes)
         UpdateDCIQueuingTime(&average, elapsed);
      EXPECT_EQ(GetAverageDCIQueuingTime(), c.average) << c.passes.back();
   }
}
} // namespace
