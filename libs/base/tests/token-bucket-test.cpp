// Token buckets: rates from units, a full start and refills up to capacity, earlier times that
// add nothing, a bucket without rate, and reconfiguration that cuts the tokens.
#include <ovtokenbucket.h>

#include <gtest/gtest.h>

#include <climits>

TEST(TokenBucketTest, RateFromUnit)
{
   struct
   {
      int count;
      const wchar_t *unit;
      double rate;
   } cases[] = {
       {10, L"second", 10}, {120, L"minute", 2}, {30, L"Minutes", 0.5}, {3600, L"hour", 1}, {86400, L"DAY", 1},
       {0, L"minute", 0},   {-5, L"minute", 0},  {10, L"week", 0},      {10, L"", 0},       {10, nullptr, 0},
   };
   for (const auto &c : cases)
      EXPECT_DOUBLE_EQ(TokenBucket::rateFromUnit(c.count, c.unit), c.rate) << c.count << " " << (c.unit ? c.unit : L"(null)");
}

TEST(TokenBucketTest, StartsFullAndRefillsAtItsRateUpToCapacity)
{
   TokenBucket bucket(3, 2.0, 1000);
   for (int i = 0; i < 3; i++)
      EXPECT_TRUE(bucket.consume(1000)) << i;
   EXPECT_FALSE(bucket.consume(1000));
   EXPECT_EQ(bucket.timeToNextToken(1000), 500);
   EXPECT_EQ(bucket.timeToNextToken(1200), 300);
   EXPECT_FALSE(bucket.consume(1499));
   EXPECT_TRUE(bucket.consume(1500));
   EXPECT_FALSE(bucket.consume(1500));

   // A long pause fills the bucket to its capacity, no further.
   EXPECT_EQ(bucket.timeToNextToken(100000), 0);
   for (int i = 0; i < 3; i++)
      EXPECT_TRUE(bucket.consume(100000)) << i;
   EXPECT_FALSE(bucket.consume(100000));
}

TEST(TokenBucketTest, AnEarlierTimeAddsNoTokens)
{
   TokenBucket bucket(1, 1.0, 5000);
   EXPECT_TRUE(bucket.consume(5000));
   EXPECT_FALSE(bucket.consume(4000));
   EXPECT_EQ(bucket.timeToNextToken(4000), 1000);
}

TEST(TokenBucketTest, AnEmptyBucketWithoutRateNeverFills)
{
   TokenBucket bucket(1, 0, 0);
   EXPECT_TRUE(bucket.consume(0));
   EXPECT_FALSE(bucket.consume(1000000));
   EXPECT_EQ(bucket.timeToNextToken(1000000), INT64_MAX);
}

TEST(TokenBucketTest, ReconfigureCutsTheTokensToTheNewCapacity)
{
   TokenBucket bucket(10, 1.0, 0);
   bucket.reconfigure(2, 10.0, 0);
   EXPECT_TRUE(bucket.consume(0));
   EXPECT_TRUE(bucket.consume(0));
   EXPECT_FALSE(bucket.consume(0));
   EXPECT_EQ(bucket.timeToNextToken(0), 100);
}
