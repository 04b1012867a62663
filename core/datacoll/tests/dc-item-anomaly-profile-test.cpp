// An item's AI anomaly profile judging values one after another at the
// times a test gives: each check alone, its enabling, the order in which
// the first anomaly stops the later checks, copies and a new profile.
#include "dc-test-fixture.h"
#include "json-test-helpers.h"

namespace
{
// A Monday, 10:00 UTC.
const time_t MONDAY_TEN = 4102740000;

class ProfiledItem : public DCItem
{
 public:
   ProfiledItem(const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(800, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner)
   {
   }
   ProfiledItem(const ProfiledItem *src) : DCItem(src, false) {}

   // Judges the value at now, then lets it into the cache as new-value
   // processing would.
   bool judge(double number, time_t now)
   {
      ItemValue value;
      value.set(number);
      value.setTimestamp(Timestamp::fromMilliseconds(now * 1000));
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      bool anomalous = checkAnomalyAIProfile(value, now);
      m_cache.clear();
      m_cache.push_back(std::make_unique<ItemValue>(value));
      return anomalous;
   }
};

class AnomalyProfileTest : public DataCollectionTest
{
 protected:
   std::shared_ptr<ProfiledItem> itemWith(const std::string &profile)
   {
      auto item = std::make_shared<ProfiledItem>(node);
      item->setAnomalyProfile(ParseJson(profile).get());
      return item;
   }

   // The values at one-minute steps from MONDAY_TEN, each judged.
   static std::vector<bool> judge(ProfiledItem *item, const std::vector<double> &values)
   {
      std::vector<bool> verdicts;
      time_t now = MONDAY_TEN;
      for (double value : values)
      {
         verdicts.push_back(item->judge(value, now));
         now += 60;
      }
      return verdicts;
   }
};
} // namespace

TEST_F(AnomalyProfileTest, EachCheckJudgesOnlyWhenEnabled)
{
   struct Case
   {
      const char *name;
      const char *profile;
      std::vector<double> values;
      std::vector<bool> verdicts;
   } cases[] = {
       {"hard bounds", R"({"hardBounds":{"enabled":true,"min":0,"max":100}})", {50, 101, -1, 100}, {false, true, true, false}},
       {"hard bounds disabled", R"({"hardBounds":{"enabled":false,"min":0,"max":100}})", {101}, {false}},
       {"hard bounds enabled by a non-boolean", R"({"hardBounds":{"enabled":1,"min":0,"max":100}})", {101}, {false}},
       // Hour 10 expects 50 +- 4 x 2.5.
       {"seasonal, default sensitivity",
        R"({"seasonalDetection":{"enabled":true,"sensitivity":0},
          "hourlyBaselines":[0,0,0,0,0,0,0,0,0,0,{"mean":50,"stddev":4}]})",
        {59, 61, 39},
        {false, true, true}},
       {"seasonal, Monday's factor",
        R"({"seasonalDetection":{"enabled":true,"sensitivity":1,"useWeekdayFactors":true},
          "weekdayFactors":{"monday":3,"sunday":0.1},"hourlyBaselines":[0,0,0,0,0,0,0,0,0,0,{"mean":50,"stddev":4}]})",
        {61, 63},
        {false, true}},
       {"seasonal, no baseline for the hour",
        R"({"seasonalDetection":{"enabled":true},"hourlyBaselines":[{"mean":0,"stddev":0}]})",
        {1000},
        {false}},
       {"change per minute", R"({"changeDetection":{"enabled":true,"maxRatePerMinute":5}})", {10, 15, 21, 16}, {false, false, true, false}},
       // Above 80 from minute 0: normal up to minute 9, anomalous from
       // minute 10; 80 itself ends the run.
       {"sustained high",
        R"({"sustainedHighDetection":{"enabled":true,"threshold":80,"durationMinutes":10}})",
        {81, 85, 85, 85, 85, 85, 85, 85, 85, 85, 85, 80, 90},
        {false, false, false, false, false, false, false, false, false, false, true, false, false}},
       {"sustained low",
        R"({"sustainedLowDetection":{"enabled":true,"threshold":5,"durationMinutes":2}})",
        {4, 4, 4, 5, 1},
        {false, false, true, false, false}},
       // 100, then 40 falls below half of it and leaves it; 60 moves it to 88,
       // 45 to 75.1, and 30 falls below half again.
       {"sudden drop",
        R"({"suddenDropDetection":{"enabled":true,"dropPercent":50}})",
        {100, 40, 60, 45, 30},
        {false, true, false, false, true}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto item = itemWith(c.profile);
      EXPECT_EQ(judge(item.get(), c.values), c.verdicts);
   }
}

// The hard bounds decide first, so the sustained run is not even started
// by the value they find anomalous.
TEST_F(AnomalyProfileTest, TheFirstAnomalyStopsTheLaterChecks)
{
   auto item = itemWith(R"({"hardBounds":{"enabled":true,"min":0,"max":100},
      "sustainedHighDetection":{"enabled":true,"threshold":80,"durationMinutes":1}})");
   EXPECT_EQ(judge(item.get(), {120, 90, 90}), (std::vector<bool>{true, false, true}));
}

TEST_F(AnomalyProfileTest, WithoutAProfileNothingIsAnomalousAndCopiesKeepTheProfileOnly)
{
   auto item = itemWith(R"({"sustainedHighDetection":{"enabled":true,"threshold":80,"durationMinutes":1},
      "hardBounds":{"enabled":true,"min":0,"max":1000}})");
   EXPECT_FALSE(item->judge(90, MONDAY_TEN));
   ProfiledItem copy(item.get());
   EXPECT_FALSE(copy.judge(90, MONDAY_TEN + 120)) << "a copy starts its runs anew";
   EXPECT_TRUE(copy.judge(2000, MONDAY_TEN + 180));
   EXPECT_TRUE(item->judge(90, MONDAY_TEN + 120));

   item->setAnomalyProfile(nullptr);
   EXPECT_FALSE(item->judge(5000, MONDAY_TEN + 180));
}
