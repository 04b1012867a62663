// The aggregate tiers on a database made by the creation script, with the
// rollups' clock given by the test: thirty days of one-minute values are
// backfilled, rolled up into hourly and daily buckets and pruned; a bucket
// that cannot be written keeps the watermark, so nothing is lost.
#include "aggregation-fixture.h"
#include "json-test-helpers.h"
#include "log-capture.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-datacoll.h>
#include <ovcore-events-import.h>
#include <ovcore-kernel-metadata.h>
#include <ovtime.h>

namespace
{
// Ids of two items that differ in their polling interval, 60 and 3600 seconds, which decides
// whether an item gets an hourly tier.
constexpr uint32_t MINUTELY = 901;
constexpr uint32_t HOURLY_POLLED = 902;

class AggregationTiersTest : public AggregationFixture
{
 protected:
   void SetUp() override
   {
      AggregationFixture::SetUp();
      addItem(MINUTELY, L"60");
      addItem(HOURLY_POLLED, L"3600");
   }

   // Reads one value from a tier table of the node. With the name 1h the table is idata_1h_
   // followed by the node's id; the select part may be any expression that gives one row and
   // column.
   std::wstring tier(const wchar_t *name, const wchar_t *select, uint32_t itemId = MINUTELY)
   {
      return QueryValue(
          (std::wstring(L"SELECT ") + select + L" FROM idata_" + name + L"_" + id + L" WHERE item_id=" + std::to_wstring(itemId)).c_str());
   }

   // The watermark lives both in the item and in its row in items. Tests compare the two, since a
   // watermark moved in memory alone would be lost on a restart.
   std::wstring storedWatermark(uint32_t itemId)
   {
      return QueryValue((L"SELECT aggregation_watermark FROM items WHERE item_id=" + std::to_wstring(itemId)).c_str());
   }
};
} // namespace

TEST_F(AggregationTiersTest, ThirtyDaysOfMinutesBackfillIntoHourlyAndDailyTiers)
{
   storeMinutes(MINUTELY, 30);
   storeMinutes(HOURLY_POLLED, 1);
   BackfillNonTSDBAggregates();
   // The backfill sets the watermark to the first stored value; the hourly run below then starts
   // from there.
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), EPOCH);
   EXPECT_EQ(storedWatermark(MINUTELY), std::to_wstring(EPOCH));
   EXPECT_EQ(item(HOURLY_POLLED).getAggregationWatermark(), 0) << "an item polled hourly has no hourly tier";
   EXPECT_EQ(MetaDataReadInt32(L"DCIAggregationNonTSDBBackfilled", 0), 1);

   int64_t end = EPOCH + 30 * DAY;
   // An hour counts as closed five minutes after its end, so this is the earliest clock at which
   // the last hour of day 30 is rolled up.
   HourlyDataAggregationRollup(end + 5 * MINUTE);
   // 30 days of 24 hours give 720 buckets. Each holds the minutes 0 to 59, hence the least and
   // greatest values and the 60 samples checked next.
   EXPECT_EQ(tier(L"1h", L"count(*)"), L"720");
   // The casts to integer keep the expected text free of the way a database prints real numbers.
   EXPECT_EQ(tier(L"1h",
                  L"CAST(min(min_value) AS integer)||'/'||CAST(max(max_value) AS integer)||'/'||min(sample_count)||'/'||max(sample_count)"),
             L"0/59/60/60");
   EXPECT_EQ(tier(L"1h", L"min(bucket_start)"), std::to_wstring(EPOCH));
   EXPECT_EQ(tier(L"1h", L"count(*)", HOURLY_POLLED), L"0");
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), end);
   EXPECT_EQ(storedWatermark(MINUTELY), std::to_wstring(end));

   DailyDataAggregationRollup(end + HOUR);
   EXPECT_EQ(tier(L"1d", L"count(*)"), L"30");
   EXPECT_EQ(tier(L"1d",
                  L"min(sample_count)||'/'||max(sample_count)||'/'||CAST(min(min_value) AS integer)||'/'||CAST(max(max_value) AS integer)"),
             L"1440/1440/0/59");
   // The mean of 0 to 59 is 1770 / 60 = 29.5. The narrow range allows for rounding in a real
   // column.
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM idata_1d_" + id + L" WHERE avg_value BETWEEN 29.4999 AND 29.5001").c_str()), L"30");
}

TEST_F(AggregationTiersTest, BackfillSkippedOnEnableLeavesWatermarksUnsetForGood)
{
   // There must be history to find, or the watermark would stay 0 whether or not the backfill ran.
   storeMinutes(MINUTELY, 1);
   ConfigWriteStr(L"DataCollection.Aggregation.BackfillOnEnable", L"0", true);
   CheckAggregationBackfill();
   // The setting is on again before the second check, so the marker alone can hold the backfill
   // back. The marker is set even though nothing was backfilled.
   ConfigWriteStr(L"DataCollection.Aggregation.BackfillOnEnable", L"1", true);
   EXPECT_EQ(MetaDataReadInt32(L"DCIAggregationNonTSDBBackfilled", 0), 1);
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), 0);
   CheckAggregationBackfill();
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), 0) << "the marker keeps the backfill from running later";
}

TEST_F(AggregationTiersTest, HourlyRunRollsUpFromTheWatermarkHourToTheLastClosedHour)
{
   int64_t ten = EPOCH + 10 * HOUR;
   // Values every ten minutes from 06:00 to 10:50, six to the hour.
   for (int64_t at = EPOCH + 6 * HOUR; at < ten + HOUR; at += 10 * MINUTE)
      store(MINUTELY, at, L"12");
   // One millisecond past 08:00, so that it does not share a timestamp with the number stored
   // there.
   store(MINUTELY, EPOCH + 8 * HOUR + 1, L"abc");
   // A watermark inside an hour, at 07:20: the run must begin with the whole bucket of 07:00 and
   // leave out 06:00, although that hour has values.
   ASSERT_TRUE(item(MINUTELY).setInitialAggregationWatermark(EPOCH + 7 * HOUR + 20 * MINUTE));

   // The clock is 10:04:59.999, the last millisecond at which the hour from 09:00 to 10:00 is
   // still open, so the newest bucket is the one starting at 08:00.
   HourlyDataAggregationRollup(ten + 4 * MINUTE + 59999);
   EXPECT_EQ(tier(L"1h", L"min(bucket_start)||'-'||max(bucket_start)"),
             std::to_wstring(EPOCH + 7 * HOUR) + L"-" + std::to_wstring(EPOCH + 8 * HOUR))
       << "before the close window ends, the last closed hour is 09:00";
   // One millisecond later that hour is closed, and the buckets are 07:00, 08:00 and 09:00. The
   // watermark moves to 10:00, the end of the newest bucket.
   HourlyDataAggregationRollup(ten + 5 * MINUTE);
   EXPECT_EQ(tier(L"1h", L"count(*)"), L"3");
   EXPECT_EQ(tier(L"1h", L"max(sample_count)"), L"6") << "a text that is no number takes no part";
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), ten);
}

TEST_F(AggregationTiersTest, AnItemWithoutWatermarkGetsOnlyTheLastClosedHour)
{
   storeMinutes(MINUTELY, 1);
   // Without the backfill the watermark is 0. At 12:05 the run writes the bucket of 11:00 alone,
   // though values go back to midnight.
   HourlyDataAggregationRollup(EPOCH + 12 * HOUR + 5 * MINUTE);
   EXPECT_EQ(tier(L"1h", L"count(*)||'/'||min(bucket_start)"), L"1/" + std::to_wstring(EPOCH + 11 * HOUR));
}

TEST_F(AggregationTiersTest, AFailedBucketKeepsTheWatermarkUntilItIsWritten)
{
   storeMinutes(MINUTELY, 2);
   // The outlier lies at 06:30 on the second day, in the bucket that starts 30 hours after EPOCH;
   // the extra millisecond keeps it apart from the value of that minute.
   store(MINUTELY, EPOCH + 30 * HOUR + 30 * MINUTE + 1, L"5000");
   BackfillNonTSDBAggregates();
   // The tier refuses the bucket with the outlier.
   ExecuteSQL((L"CREATE TABLE idata_1h_" + id +
               L" (item_id integer not null,bucket_start bigint not null,min_value real null,max_value real null,"
               L"avg_value real null,sample_count integer not null,PRIMARY KEY(item_id,bucket_start),CHECK (max_value<1000))")
                  .c_str());
   // The test made the table itself, so the node's flag must be set by hand to say that it exists.
   node->noteHourlyTable();
   LogCapture log;

   HourlyDataAggregationRollup(EPOCH + 2 * DAY + 5 * MINUTE);
   // Of 48 buckets one is refused, and those after it are still written. The watermark stays at
   // EPOCH even so, because moving it past the gap would leave that bucket out of later runs.
   EXPECT_EQ(tier(L"1h", L"count(*)"), L"47");
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), EPOCH);
   EXPECT_EQ(storedWatermark(MINUTELY), std::to_wstring(EPOCH));
   EXPECT_TRUE(
       log.contains(L"Hourly UPSERT failed for DCI [" + std::to_wstring(MINUTELY) + L"] bucket " + std::to_wstring(EPOCH + 30 * HOUR)));

   // The table is replaced by the ordinary one without the check. The 47 buckets written before go
   // with it, so finding 48 afterwards shows that the run started again from the kept watermark.
   ExecuteSQL((L"DROP TABLE idata_1h_" + id).c_str());
   ExecuteSQL(AggregateTableStatement(g_dbSyntax, true, node->getId()).cstr());
   HourlyDataAggregationRollup(EPOCH + 2 * DAY + 5 * MINUTE);
   EXPECT_EQ(tier(L"1h", L"count(*)"), L"48");
   EXPECT_EQ(tier(L"1h", L"CAST(max(max_value) AS integer)"), L"5000");
   EXPECT_EQ(item(MINUTELY).getAggregationWatermark(), EPOCH + 2 * DAY);
}

TEST_F(AggregationTiersTest, DailyRunRecomputesTheLastWeek)
{
   storeMinutes(MINUTELY, 20);
   BackfillNonTSDBAggregates();
   HourlyDataAggregationRollup(EPOCH + 20 * DAY + 5 * MINUTE);
   DailyDataAggregationRollup(EPOCH + 20 * DAY + HOUR);
   // A count of 1 marks the existing rows, so that a second run at the same clock shows which days
   // it computes anew: 8 return to 1440, the other 12 keep the mark, and no day is added.
   ExecuteSQL((L"UPDATE idata_1d_" + id + L" SET sample_count=1").c_str());
   DailyDataAggregationRollup(EPOCH + 20 * DAY + HOUR);
   EXPECT_EQ(tier(L"1d", L"count(*)"), L"20");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM idata_1d_" + id + L" WHERE sample_count=1440").c_str()), L"8")
       << "the newest day and the seven before it";
}

TEST_F(AggregationTiersTest, PruningKeepsEachItemItsTierRetention)
{
   storeMinutes(MINUTELY, 20);
   BackfillNonTSDBAggregates();
   HourlyDataAggregationRollup(EPOCH + 20 * DAY + 5 * MINUTE);
   DailyDataAggregationRollup(EPOCH + 20 * DAY + HOUR);
   ImportContext context;
   // The item sets its own hourly retention of 3 days and gives none for the daily tier.
   JsonPtr json = ParseJson(R"({"name":"Short","hourlyRetention":3})");
   auto shortLived = new DCItem(json.get(), node, &context);
   ASSERT_TRUE(node->addDCObject(shortLived, false, false));
   std::wstring shortId = std::to_wstring(shortLived->getId());
   // Gives the short-lived item a copy of the other item's buckets, so that any difference after
   // pruning comes from retention alone.
   for (const wchar_t *name : {L"1h", L"1d"})
      ExecuteSQL((std::wstring(L"INSERT INTO idata_") + name + L"_" + id + L" SELECT " + shortId +
                  L",bucket_start,min_value,max_value,avg_value,sample_count FROM idata_" + name + L"_" + id + L" WHERE item_id=" +
                  std::to_wstring(MINUTELY))
                     .c_str());

   PooledConnection hdb;
   // The clock falls on a day boundary, so whole days remain: 5 * 24 = 120 buckets by the default,
   // 3 * 24 = 72 for the item with its own retention.
   PruneAggregateTable(hdb, node.get(), true, 5, EPOCH + 20 * DAY);
   PruneAggregateTable(hdb, node.get(), false, 12, EPOCH + 20 * DAY);
   EXPECT_EQ(tier(L"1h", L"count(*)"), L"120");
   EXPECT_EQ(tier(L"1h", L"count(*)", shortLived->getId()), L"72");
   EXPECT_EQ(tier(L"1d", L"count(*)"), L"12");
   EXPECT_EQ(tier(L"1d", L"count(*)", shortLived->getId()), L"12") << "its daily tier keeps the default";
}

TEST(TSDBAggregationPolicies, EachClassGetsBothTiersRefreshAndRetentionInOrder)
{
   std::vector<String> statements = TSDBPolicyAttachStatements(30, 600, 365, 1825);
   // Six storage classes with eight statements each: for both tiers a refresh policy and a
   // retention policy, each removed before it is added. The removal tolerates a missing policy, so
   // the list can be run again when settings change.
   ASSERT_EQ(statements.size(), 6u * 8u);
   const wchar_t *first[] = {
       L"SELECT remove_continuous_aggregate_policy('idata_1h_sc_default', if_exists => true)",
       L"SELECT add_continuous_aggregate_policy('idata_1h_sc_default', start_offset => INTERVAL '30 days', end_offset => INTERVAL '1 "
       L"hour', "
       L"schedule_interval => INTERVAL '600 seconds')",
       L"SELECT remove_continuous_aggregate_policy('idata_1d_sc_default', if_exists => true)",
       L"SELECT add_continuous_aggregate_policy('idata_1d_sc_default', start_offset => INTERVAL '30 days', end_offset => INTERVAL '1 day', "
       L"schedule_interval => INTERVAL '600 seconds')",
       L"SELECT remove_retention_policy('idata_1h_sc_default', if_exists => true)",
       L"SELECT add_retention_policy('idata_1h_sc_default', drop_after => INTERVAL '365 days')",
       L"SELECT remove_retention_policy('idata_1d_sc_default', if_exists => true)",
       L"SELECT add_retention_policy('idata_1d_sc_default', drop_after => INTERVAL '1825 days')",
   };
   for (size_t i = 0; i < 8; i++)
      EXPECT_STREQ(statements[i].cstr(), first[i]);
   // The last of the 48 statements belongs to the last class, other, and carries the daily
   // retention.
   EXPECT_STREQ(statements[47].cstr(), L"SELECT add_retention_policy('idata_1d_sc_other', drop_after => INTERVAL '1825 days')");

   std::vector<String> removals = TSDBRefreshPolicyRemovalStatements();
   // Six classes with two tiers each. Index 3 is the daily tier of the second class.
   ASSERT_EQ(removals.size(), 12u);
   EXPECT_STREQ(removals[3].cstr(), L"SELECT remove_continuous_aggregate_policy('idata_1d_sc_7', if_exists => true)");
   EXPECT_STREQ(TSDBAggregateRefreshStatement(false, 5).cstr(), L"CALL refresh_continuous_aggregate('idata_1d_sc_other', NULL, now())");
}
