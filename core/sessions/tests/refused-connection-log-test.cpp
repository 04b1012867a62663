// The rate of refused-connection lines on a clock the test sets: the first
// refusal of a quiet interval is logged, the rest are counted, and the count
// comes out once an interval after the last line.
#include <sessions/refused-connection-log.h>

#include <gtest/gtest.h>

namespace
{
constexpr time_t INTERVAL = 60;
constexpr time_t START = 1700000000;

TEST(RefusedConnectionLogTest, TheFirstRefusalIsLoggedAndTheRestComeAsOneCountAnInterval)
{
   RefusedConnectionLog log(INTERVAL);
   EXPECT_TRUE(log.admit(START)) << "the first refusal has its own line";
   for (time_t t = START; t < START + INTERVAL; t++)
      EXPECT_FALSE(log.admit(t)) << "at " << t - START;
   EXPECT_EQ(log.takeHeldBack(START + INTERVAL - 1), 0u) << "within the interval nothing more is logged";
   EXPECT_EQ(log.takeHeldBack(START + INTERVAL), static_cast<uint32_t>(INTERVAL)) << "one count for the interval";
   EXPECT_EQ(log.takeHeldBack(START + 3 * INTERVAL), 0u) << "nothing held back";

   EXPECT_FALSE(log.admit(START + INTERVAL + 1)) << "right after a count, refusals are counted again";
   EXPECT_EQ(log.takeHeldBack(START + 2 * INTERVAL), 1u);
   EXPECT_TRUE(log.admit(START + 3 * INTERVAL)) << "after a quiet interval the next refusal has its own line";
}
} // namespace
