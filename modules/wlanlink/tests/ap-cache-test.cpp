// The access point cache the HFCL and Ruckus bridges share, on its own with
// the bridges' clock set by the test: the entries answers add stop at the
// limit while those the server asks for are still made, and an entry
// nothing refreshed goes after its lifetime (one never read at the next
// sweep) unless a thread is reading it.
#include "ap-cache.h"
#include "wlanlink.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
time_t s_now = 1900000000;

time_t TestNow()
{
   return s_now;
}

class AccessPointCacheTest : public testing::Test
{
 protected:
   void SetUp() override { SetBridgeClock(TestNow); }
   void TearDown() override { SetBridgeClock(nullptr); }
};
} // namespace

TEST_F(AccessPointCacheTest, AnswersAddEntriesOnlyUpToTheLimit)
{
   AccessPointCache cache;
   for (size_t i = 0; i < AccessPointCache::ANSWER_ENTRY_LIMIT; i++)
      ASSERT_NE(cache.answerEntry("listed-" + std::to_string(i)), nullptr) << i;
   EXPECT_EQ(cache.answerEntry("one-more"), nullptr);
   EXPECT_NE(cache.answerEntry("listed-7"), nullptr) << "an entry held is still refreshed";
   bool made = false;
   cache.entry("asked", &made);
   EXPECT_TRUE(made) << "the server's own access point";
   EXPECT_EQ(cache.size(), AccessPointCache::ANSWER_ENTRY_LIMIT + 1);
}

TEST_F(AccessPointCacheTest, EntriesNothingRefreshedGoAfterTheirLifetime)
{
   AccessPointCache cache;
   StoreEntryData(cache.entry("kept"), json_string("document"), s_now);
   StoreEntryData(cache.entry("stale"), json_string("document"), s_now);
   cache.entry("being-read").reading = true;
   cache.entry("never-read");
   s_now += AccessPointCache::ENTRY_LIFETIME;
   StoreEntryData(cache.entry("kept"), json_string("newer"), s_now);
   EXPECT_EQ(cache.size(), 3u) << "only the entry never read, which holds nothing, is gone yet";
   s_now += AccessPointCache::ENTRY_LIFETIME;
   bool made = true;
   AccessPointCacheEntry &kept = cache.entry("kept", &made);
   EXPECT_FALSE(made);
   EXPECT_STREQ(json_string_value(kept.data), "newer");
   EXPECT_EQ(cache.size(), 2u) << "the stale entry is gone, the one being read stays";
   cache.entry("stale", &made);
   EXPECT_TRUE(made);
}
