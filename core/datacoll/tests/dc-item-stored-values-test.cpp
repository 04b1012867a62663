// A single-value item's stored values: aggregates over a range of numbers
// mixed with texts (which take no part on any database, SQLite included,
// whose cast would read them as 0) in each layout, a target's version-5
// table joining in; the deletion of one sample or of all of them, the
// value cache following; and a script's read of a cache not loaded yet.
#include "writer-fixture.h"

#include "loaded-objects.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-datacoll-threshold.h>

#include <ovsl-vm.h>

namespace
{
// Test times are small offsets from this base, in seconds; item timestamps and the current tables
// need them multiplied by 1000.
const int64_t BASE_SECONDS = 4102444800;

std::wstring Text(long long n)
{
   return std::to_wstring(n);
}

// The item is bound to the node but not added to its list, so the tests call it directly. Rows
// reach the tables either through store, which bypasses the cache, or through processNewValue and
// the writer, which fill both.
class StoredValuesTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      node = Insert(std::make_shared<LoadedNode>(L"host", L"10.9.8.1"));
      item = std::make_shared<DCItem>(8100, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr,
                                      DCI_RETENTION_DEFAULT, nullptr, node);
   }
   void TearDown() override
   {
      item.reset();
      ResetObjectStore();
   }

   // Rows of item 8100 at BASE_SECONDS + second; version-5 tables keep seconds.
   void store(const std::wstring &table, std::vector<std::pair<int, const wchar_t *>> rows, bool v5 = false)
   {
      // Second 1 is stored as 4102444801 in a version-5 table and as 4102444801000 elsewhere. The
      // unit has to match the table, or the row falls outside the range asked for.
      for (const auto &[second, value] : rows)
      {
         std::wstring timestamp = v5 ? Text(BASE_SECONDS + second) : Text((BASE_SECONDS + second) * 1000);
         ExecuteSQL((L"INSERT INTO " + table + L" (item_id,idata_timestamp,idata_value) VALUES (8100," + timestamp + L",'" + value + L"')")
                        .c_str());
      }
   }

   double aggregate(AggregationFunction function, int from, int to)
   {
      // The range is passed in seconds for every layout. An empty result becomes -999, since
      // std::stod throws on an empty string; the comparison then fails and the test goes on.
      SharedString value = item->getAggregateValue(function, BASE_SECONDS + from, BASE_SECONDS + to);
      EXPECT_FALSE(value.isNull());
      return value.isEmpty() ? -999 : std::stod(value.cstr());
   }

   std::shared_ptr<LoadedNode> node;
   std::shared_ptr<DCItem> item;
};
} // namespace

TEST_F(StoredValuesTest, AggregatesTakeTheNumbersInTheRangeAndLeaveTextsOut)
{
   // Between 0 and 10 the numbers are 10, 2.5 and -4.5: sum 8, average 8/3. A text counted as 0
   // would leave the sum alone but lower the average, which is why both are checked. The 1000 at
   // second 100 lies outside the range and would show in the maximum.
   const std::vector<std::pair<int, const wchar_t *>> rows = {{1, L"10"},   {2, L"n/a"}, {3, L"2.5"},   {4, L""},
                                                              {5, L"-4.5"}, {6, L"7 V"}, {100, L"1000"}};
   struct Case
   {
      const char *layout;
      bool singleTable;
      bool v5;
      double min, max, avg, sum;
   } cases[] = {{"single table", true, false, -4.5, 10, 8.0 / 3, 8},
                {"per object", false, false, -4.5, 10, 8.0 / 3, 8},
                {"per object with version 5 table", false, true, -4.5, 10, 11.0 / 4, 11}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.layout);
      // The writer lives for one case only. The node's id is passed just for the per-object
      // layouts, whose table carries that id in its name.
      WriterRun run(c.singleTable, {}, c.singleTable ? std::vector<uint32_t>{} : std::vector<uint32_t>{node->getId()});
      std::wstring table = c.singleTable ? L"idata" : L"idata_" + Text(node->getId());
      store(table, rows);
      std::wstring v5Table = L"idata_v5_" + Text(node->getId());
      if (c.v5)
      {
         ExecuteSQL((L"CREATE TABLE " + v5Table + L" (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255))")
                        .c_str());
         // The 3 joins the other numbers, making 11 over four values, and the x stays out like the
         // other texts.
         store(v5Table, {{7, L"3"}, {8, L"x"}}, true);
      }
      // Set once the version-5 table exists and is filled; the flag is what marks the node as
      // having one.
      node->setRuntimeFlags(c.v5 ? ODF_HAS_IDATA_V5_TABLE : 0);

      EXPECT_DOUBLE_EQ(aggregate(AggregationFunction::MIN, 0, 10), c.min);
      EXPECT_DOUBLE_EQ(aggregate(AggregationFunction::MAX, 0, 10), c.max);
      EXPECT_DOUBLE_EQ(aggregate(AggregationFunction::AVG, 0, 10), c.avg);
      EXPECT_DOUBLE_EQ(aggregate(AggregationFunction::SUM, 0, 10), c.sum);
      // Without a function, a range holding one number gives that number: seconds 1 to 2 hold 10
      // and a text. The next check spans several numbers and expects null.
      EXPECT_DOUBLE_EQ(aggregate(AggregationFunction::NONE, 1, 2), 10);
      EXPECT_TRUE(item->getAggregateValue(AggregationFunction::NONE, BASE_SECONDS, BASE_SECONDS + 10).isNull());

      // Other tests count and read rows of the same item in idata, so none may stay behind. The
      // version-5 table is dropped because its plain CREATE TABLE would fail if the case ran again
      // on this database.
      ExecuteSQL((L"DELETE FROM " + table).c_str());
      if (c.v5)
         ExecuteSQL((L"DROP TABLE " + v5Table).c_str());
      node->setRuntimeFlags(0);
   }
}

// The cache holds three values; the deleted sample leaves it, and the gap
// takes a placeholder.
TEST_F(StoredValuesTest, DeletedValuesLeaveTheTablesAndTheCache)
{
   // The values go through the item and not through store, so that cache and table hold the same
   // three samples before the deletions.
   WriterRun run(true, {});
   auto threshold = new Threshold(item.get());
   threshold->setFunction(F_AVERAGE, OP_GT, L"1000");
   threshold->setSampleCounts(3, 1);
   item->addThreshold(threshold);
   for (int second : {1, 2, 3})
   {
      bool updateStatus;
      ASSERT_EQ(
          item->processNewValue(Timestamp::fromMilliseconds((BASE_SECONDS + second) * 1000), Text(second).c_str(), &updateStatus, false),
          DCE_SUCCESS);
   }
   // The rows are written by the writer, so it has to finish before they are counted or deleted.
   run.finish();
   // Gives the sample of second 2 a row of attributes, to show that deleting the sample takes this
   // row along.
   ExecuteSQL((L"INSERT INTO dci_sample_attributes (item_id,sample_timestamp,quality,flags,lower_bound,upper_bound,completeness,method_id) "
               L"VALUES (8100," +
               Text((BASE_SECONDS + 2) * 1000) + L",0,0,0,0,1,0)")
                  .c_str());
   ASSERT_EQ(RowCount(L"idata WHERE item_id=8100"), 3);

   EXPECT_TRUE(item->deleteEntry(Timestamp::fromMilliseconds((BASE_SECONDS + 2) * 1000)));
   EXPECT_EQ(RowCount(L"idata WHERE item_id=8100"), 2);
   EXPECT_EQ(RowCount(L"dci_sample_attributes WHERE item_id=8100"), 0);
   // This is a copy taken at this moment, newest first, so it is fetched again after the next
   // deletion. Values 3, 2, 1 become 3, 1 and a placeholder: the older value moves up and the size
   // stays three.
   std::vector<ItemValue> cached = item->getCachedValues();
   ASSERT_EQ(cached.size(), 3u);
   EXPECT_STREQ(cached[0].getString(), L"3");
   EXPECT_STREQ(cached[1].getString(), L"1");
   EXPECT_TRUE(cached[2].isPlaceholder());

   EXPECT_TRUE(item->deleteAllData());
   EXPECT_EQ(RowCount(L"idata WHERE item_id=8100"), 0);
   cached = item->getCachedValues();
   ASSERT_EQ(cached.size(), 3u);
   for (const ItemValue &value : cached)
      EXPECT_TRUE(value.isPlaceholder());
}

TEST_F(StoredValuesTest, AScriptReadsACacheNotLoadedYetFromTheStoredValues)
{
   WriterRun run(true, {});
   // Has the same id and node as the fixture's item, so the rows that store writes for 8100 are
   // its own.
   auto unloaded = std::make_shared<LoadedItem>(8100, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_DEFAULT, nullptr, node);
   unloaded->forgetCache();
   store(L"idata", {{1, L"1.5"}, {2, L"2.5"}});
   OVSL_VM vm;
   // The read itself has to load the cache: the newest row, 2.5 at second 2, comes back as a real,
   // and the cache counts as loaded afterwards.
   OVSL_Value *value = unloaded->getValueForOVSL(&vm, DCItem::SCRIPT_LAST, 1);
   EXPECT_EQ(value->getDataType(), OVSL_VALUE_REAL);
   EXPECT_DOUBLE_EQ(value->getValueAsReal(), 2.5);
   vm.releaseValue(value);
   EXPECT_TRUE(unloaded->isCacheLoaded());
}
