// Anomaly detection over the stored history of an item on a per-object
// table with old-layout rows beside it (seconds there, milliseconds in the
// result): the scored values of a range, the thresholds that keep all or
// none, the items it refuses, and the windows the online check reads.
#include "writer-fixture.h"

#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-anomaly.h>
#include <ovcore-dc-services.h>
#include <ovlog.h>

#include <memory>

namespace
{
// In seconds, the unit in which DetectAnomalies takes its range; the test multiplies by 1000 for
// stored and returned timestamps.
const int64_t BASE_SECONDS = 4102444800;

class AnomalyDetectionTest : public testing::Test
{
 protected:
   // The node comes first because the writer run and the old-layout table both need its id. The
   // flag then tells the node that it has old-layout rows to read. Item 800 holds the history; 801
   // is a table, there to be refused.
   void SetUp() override
   {
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.7.1"), 0));
      run = std::make_unique<WriterRun>(false, Variables{}, std::vector<uint32_t>{node->getId()});
      run->finish();
      ExecuteSQL((L"CREATE TABLE " + v5Table() + L" (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255))").c_str());
      node->setRuntimeFlags(ODF_HAS_IDATA_V5_TABLE);
      node->addDCObject(new DCItem(800, L"Metric", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                   nullptr, node, L"Test metric"),
                        false, false);
      node->addDCObject(new DCTable(801, L"Table", DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node,
                                    L"Test table"),
                        false, false);
   }
   void TearDown() override
   {
      ExecuteSQL((L"DROP TABLE " + v5Table()).c_str());
      run.reset();
      ResetObjectStore();
   }
   std::wstring v5Table() const { return L"idata_v5_" + std::to_wstring(node->getId()); }
   // Takes milliseconds for both layouts and divides by 1000 for the old one, so a part of a
   // second is lost there.
   void store(bool v5, int64_t milliseconds, double value)
   {
      std::wstring table = v5 ? v5Table() : L"idata_" + std::to_wstring(node->getId());
      std::wstring timestamp = std::to_wstring(v5 ? milliseconds / 1000 : milliseconds);
      ExecuteSQL((L"INSERT INTO " + table + L" (item_id,idata_timestamp,idata_value) VALUES (800," + timestamp + L",'" + std::to_wstring(value) +
                  L"')")
                     .c_str());
   }

   std::shared_ptr<Node> node;
   std::unique_ptr<WriterRun> run;
};
} // namespace

TEST_F(AnomalyDetectionTest, RangeScoresHighestFirstWithOldRowsInMilliseconds)
{
   // The first ten values go to the current table and the next ten to the old one, cycling through
   // 10, 11 and 12; the outlier of 1000 is an old row too. A threshold of 0 keeps all 21.
   for (int i = 0; i < 20; i++)
      store(i >= 10, (BASE_SECONDS + i * 60) * 1000, 10 + (i % 3));
   store(true, (BASE_SECONDS + 1500) * 1000, 1000);

   std::unique_ptr<StructArray<ScoredDciValue>> all(DetectAnomalies(*node, 800, BASE_SECONDS, BASE_SECONDS + 3600, 0));
   ASSERT_NE(all, nullptr);
   ASSERT_EQ(all->size(), 21);
   EXPECT_EQ(all->get(0)->value, 1000);
   // The outlier was stored in seconds and must come back in milliseconds.
   EXPECT_EQ(all->get(0)->timestamp, (BASE_SECONDS + 1500) * 1000);
   for (int i = 1; i < all->size(); i++)
      EXPECT_GE(all->get(i - 1)->score, all->get(i)->score);

   // No score reaches 1.5, which gives an empty array. Null is kept for requests that cannot be
   // answered, as at the end of this test.
   std::unique_ptr<StructArray<ScoredDciValue>> none(DetectAnomalies(*node, 800, BASE_SECONDS, BASE_SECONDS + 3600, 1.5));
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(none->size(), 0);
   // The widest possible range must be limited before seconds become milliseconds, as multiplying
   // these ends by 1000 would overflow.
   std::unique_ptr<StructArray<ScoredDciValue>> clamped(DetectAnomalies(*node, 800, INT64_MIN, INT64_MAX, 0));
   ASSERT_NE(clamped, nullptr);
   EXPECT_EQ(clamped->size(), 21);

   // Null in three cases: a range without values, a table instead of an item, and an id the node
   // does not have.
   EXPECT_EQ(DetectAnomalies(*node, 800, 0, 1, 0), nullptr);
   EXPECT_EQ(DetectAnomalies(*node, 801, BASE_SECONDS, BASE_SECONDS + 3600, 0), nullptr);
   EXPECT_EQ(DetectAnomalies(*node, 999, BASE_SECONDS, BASE_SECONDS + 3600, 0), nullptr);
}

TEST_F(AnomalyDetectionTest, OnlineCheckReadsAtMostNinetyWindows)
{
   LogCapture log(0);
   // The numbers of loaded points are read from debug messages, so the tag's level is raised for
   // the test and put back at its end.
   ovlog_set_debug_level_tag(L"ad", 6);
   int64_t now = GetCurrentTimeMs();
   // One value a day for 100 days, in turn from the two layouts, so the check has to read both.
   for (int day = 1; day <= 100; day++)
      store(day % 2 == 0, now - day * INT64_C(86400000), 10 + (day % 3));
   std::shared_ptr<DCObject> item = node->getDCObjectById(800, 0);
   ASSERT_NE(item, nullptr);

   // A depth of 0 gives no window to compare with, and a value is then not called anomalous.
   EXPECT_FALSE(IsAnomalousValue(*node, *item, 11, 0.75, 1, 0, 60));
   EXPECT_TRUE(log.contains(L"no data points for period [p=1 d=0 w=60]")) << log.dump();
   // 120 days are asked for, but the depth is cut to 90; with one value in each window, 90 points
   // are loaded.
   EXPECT_TRUE(IsAnomalousValue(*node, *item, 5000, 0.75, 1, 120, 60));
   EXPECT_TRUE(log.contains(L"90 data points loaded for period [p=1 d=90 w=60]")) << log.dump();
   EXPECT_FALSE(IsAnomalousValue(*node, *item, 11, 0.75, 1, 3, 60));
   ovlog_set_debug_level_tag(L"ad", 0);
}
