// Random numbers in a range: within both bounds given either way round, and every value of a
// small range reached.
#include <gtest/gtest.h>
#include <ovrandom.h>
#include <algorithm>
#include <set>

TEST(RandomNumber, StaysWithinBothBoundsInEitherOrder)
{
   static const int32_t bounds[][2] = {{-3, 3}, {3, -3}, {0, 1}, {INT32_MIN, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}};
   for (const auto &b : bounds)
   {
      int32_t low = std::min(b[0], b[1]);
      int32_t high = std::max(b[0], b[1]);
      for (int i = 0; i < 200; i++)
      {
         int32_t n = GenerateRandomNumber(b[0], b[1]);
         EXPECT_GE(n, low);
         EXPECT_LE(n, high);
      }
   }
   EXPECT_EQ(GenerateRandomNumber(INT32_MIN, INT32_MIN), INT32_MIN);
   EXPECT_EQ(GenerateRandomNumber(7, 7), 7);
}

TEST(RandomNumber, ReachesEveryValueOfASmallRange)
{
   std::set<int32_t> seen;
   for (int i = 0; i < 2000 && seen.size() < 3; i++)
      seen.insert(GenerateRandomNumber(-1, 1));
   EXPECT_EQ(seen, (std::set<int32_t>{-1, 0, 1}));
}
