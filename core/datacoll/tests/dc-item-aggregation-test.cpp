// Which items the aggregates cover, and the aggregation's side of the
// watermark: a compare-and-set that loses to a move in between, and a start
// that only an unset or later watermark takes.
#include "dc-test-fixture.h"

namespace
{
// The items live on the stack and are never added to the node, so no poll touches them and each
// answer depends only on their settings and the calls made here. One test asks which data types
// and intervals qualify; the other moves a single watermark step by step, each call relying on the
// one before.
class AggregationTest : public DataCollectionTest
{
};
} // namespace

TEST_F(AggregationTest, NumbersPolledAtMostTwiceADayAreAggregatedHourlyAtMostEveryHalfHour)
{
   struct Case
   {
      int dataType;
      const wchar_t *interval;
      bool eligible, hourly;
   } cases[] = {{DCI_DATA_TYPE_INT32, L"1800", true, true},
                {DCI_DATA_TYPE_FLOAT, L"3600", true, false},
                {DCI_DATA_TYPE_COUNTER64, L"43200", true, false},
                {DCI_DATA_TYPE_UINT32, L"43201", false, false},
                {DCI_DATA_TYPE_STRING, L"60", false, false}};
   for (const Case &c : cases)
   {
      DCItem item(700, L"Metric", DCI_ORIGIN_AGENT, c.dataType, DCI_SCHEDULE_CUSTOM, c.interval, DCI_RETENTION_DEFAULT, nullptr, node);
      EXPECT_EQ(item.isAggregationEligible(), c.eligible) << c.dataType << " " << c.interval;
      EXPECT_EQ(item.isHourlyAggregationEligible(), c.hourly) << c.dataType << " " << c.interval;
      // The argument acts as a switch: false turns aggregation off even for an eligible item.
      EXPECT_EQ(item.isAggregationActive(true), c.eligible);
      EXPECT_FALSE(item.isAggregationActive(false));
   }
}

TEST_F(AggregationTest, TheWatermarkStartsEarlyAndAdvancesOnlyFromWhatTheAggregationSaw)
{
   DCItem item(701, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
   EXPECT_FALSE(item.setInitialAggregationWatermark(0));
   EXPECT_TRUE(item.setInitialAggregationWatermark(5000));
   EXPECT_FALSE(item.setInitialAggregationWatermark(6000));
   EXPECT_TRUE(item.setInitialAggregationWatermark(4000));

   int64_t current = 0;
   // The watermark is 4000, not the expected 5000, so nothing moves and the actual value is handed
   // back for another try.
   EXPECT_FALSE(item.tryAdvanceAggregationWatermark(5000, 9000, &current));
   EXPECT_EQ(current, 4000);
   EXPECT_TRUE(item.tryAdvanceAggregationWatermark(4000, 9000, nullptr));
   EXPECT_FALSE(item.tryAdvanceAggregationWatermark(4000, 12000, nullptr));
   EXPECT_TRUE(item.tryAdvanceAggregationWatermark(9000, 12000, &current));
}
