// New values of single-value items on their way to the database, read back
// from the tables the writers filled: a hundred thousand values of a
// counter averaged per second, of a float a script multiplies by 8 and of a
// text; which values are stored (save interval, changes only, retention
// "none"); what a cluster, a past value, a gone owner and a computed item
// do; the interface utilization that traffic items keep; the status flag;
// the standby's side of the cluster feed; and the item counts and cache
// sizes of the server statistics.
#include "writer-fixture.h"

#include "loaded-objects.h"
#include "lookup-tree.h"

#include <ovcore-classes-interface.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-sample-attributes.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-server.h>

#include <ovthreadpool.h>

#include <cmath>
#include <future>
#include <limits>

namespace
{
const int64_t BASE_MS = 4102444800000;

std::wstring Number(long long n)
{
   return std::to_wstring(n);
}

Timestamp At(int64_t second)
{
   return Timestamp::fromMilliseconds(BASE_MS + second * 1000);
}

class NewValueTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.0.1"), 0));
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<LoadedItem> makeItem(int dataType, const std::shared_ptr<DataCollectionOwner> &owner = nullptr,
                                        const wchar_t *systemTag = nullptr, int origin = DCI_ORIGIN_AGENT)
   {
      std::shared_ptr<LoadedItem> item(newItem(dataType, owner, systemTag, origin));
      // The row that item persistence creates with the item.
      ExecuteSQL((L"INSERT INTO raw_dci_values (item_id,raw_value,transformed_value,last_poll_time,cache_timestamp,anomaly_detected) "
                  L"VALUES (" +
                  Number(item->getId()) + L",'','',0,0,'0')")
                     .c_str());
      return item;
   }

   LoadedItem *newItem(int dataType, const std::shared_ptr<DataCollectionOwner> &owner = nullptr, const wchar_t *systemTag = nullptr,
                       int origin = DCI_ORIGIN_AGENT)
   {
      return new LoadedItem(++m_lastId, L"Metric", origin, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                            (owner != nullptr) ? owner : node, L"Test metric", systemTag);
   }

   // The stored values of an item, oldest first, as "raw=transformed".
   static std::vector<std::wstring> StoredValues(const DCItem &item)
   {
      std::vector<std::wstring> values;
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_result_t *result =
          DBSelect(hdb, (L"SELECT raw_value,idata_value FROM idata WHERE item_id=" + Number(item.getId()) + L" ORDER BY idata_timestamp").c_str());
      for (int i = 0; result != nullptr && i < DBGetNumRows(result); i++)
         values.push_back(std::wstring(DBGetFieldAsString(result, i, 0).cstr()) + L"=" + DBGetFieldAsString(result, i, 1).cstr());
      if (result != nullptr)
         DBFreeResult(result);
      DBConnectionPoolReleaseConnection(hdb);
      return values;
   }

   static std::wstring RawRow(const DCItem &item)
   {
      return QueryValue((L"SELECT raw_value||'='||transformed_value FROM raw_dci_values WHERE item_id=" + Number(item.getId())).c_str());
   }

   static void Push(DCItem *item, int64_t second, const wchar_t *text, DataCollectionError expected = DCE_SUCCESS)
   {
      bool updateStatus;
      ASSERT_EQ(item->processNewValue(At(second), text, &updateStatus, false), expected) << Narrow(text);
   }

   std::shared_ptr<Node> node;

 private:
   uint32_t m_lastId = 5000;
};
} // namespace

// The counter's first value is its own predecessor (delta 0); its
// averages go back to the counter's type. The counter runs beyond 2^53,
// where a detour through double would lose the last digits.
TEST_F(NewValueTest, AHundredThousandValuesAreStoredRawAndTransformedExactly)
{
   const int values = 100000;
   WriterRun run(true, {{L"DBWriter.MaxRecordsPerTransaction", L"20000"}});
   auto counter = makeItem(DCI_DATA_TYPE_COUNTER64);
   counter->setDeltaCalculation(DCM_AVERAGE_PER_SECOND);
   auto real = makeItem(DCI_DATA_TYPE_FLOAT);
   real->setTransformationScript(L"return $1 * 8;");
   auto text = makeItem(DCI_DATA_TYPE_STRING);

   const uint64_t counterBase = UINT64_C(1) << 60;
   auto counterRaw = [&](int i) { return counterBase + static_cast<uint64_t>(i) * 1000 + static_cast<uint64_t>(i % 7); };
   for (int i = 0; i < values; i++)
   {
      Push(counter.get(), i, std::to_wstring(counterRaw(i)).c_str());
      Push(real.get(), i, (Number(i) + L".125").c_str());
      Push(text.get(), i, (L"state " + Number(i)).c_str());
   }
   run.finish();

   std::vector<std::wstring> counterRows = StoredValues(*counter), realRows = StoredValues(*real), textRows = StoredValues(*text);
   ASSERT_EQ(counterRows.size(), static_cast<size_t>(values));
   ASSERT_EQ(realRows.size(), static_cast<size_t>(values));
   ASSERT_EQ(textRows.size(), static_cast<size_t>(values));
   int mismatches = 0;
   for (int i = 0; i < values && mismatches < 5; i++)
   {
      uint64_t delta = (i == 0) ? 0 : counterRaw(i) - counterRaw(i - 1);
      std::wstring counterExpected = std::to_wstring(counterRaw(i)) + L"=" + std::to_wstring(delta);
      std::wstring realExpected = Number(i) + L".125=" + Number(8 * i + 1) + L".0";
      std::wstring textExpected = L"state " + Number(i) + L"=state " + Number(i);
      for (auto [row, expected] : {std::pair{&counterRows[i], &counterExpected}, {&realRows[i], &realExpected}, {&textRows[i], &textExpected}})
      {
         if (*row != *expected)
         {
            ADD_FAILURE() << "row " << i << ": " << Narrow(row->c_str()) << " instead of " << Narrow(expected->c_str());
            mismatches++;
         }
      }
   }
   int last = values - 1;
   EXPECT_EQ(RawRow(*counter), std::to_wstring(counterRaw(last)) + L"=1001");
   EXPECT_EQ(RawRow(*real), Number(last) + L".125=" + Number(8 * last + 1) + L".0");
   EXPECT_EQ(RawRow(*text), L"state " + Number(last) + L"=state " + Number(last));
   EXPECT_EQ(QueryValue((L"SELECT last_poll_time FROM raw_dci_values WHERE item_id=" + Number(text->getId())).c_str()),
             Number(At(last).asMilliseconds()));
}

// Every value is cached and becomes the raw value, whether it is stored or not.
TEST_F(NewValueTest, SaveIntervalChangesOnlyAndRetentionDecideWhatIsStored)
{
   struct Case
   {
      const char *label;
      std::function<void(LoadedItem *)> setup;
      std::vector<const wchar_t *> values;
      std::vector<std::wstring> stored;
   } cases[] = {
       {"every value", [](LoadedItem *) {}, {L"a", L"a", L"b"}, {L"a=a", L"a=a", L"b=b"}},
       {"every third value", [](LoadedItem *item) { item->setSampleSaveInterval(3); },
        {L"1", L"2", L"3", L"4", L"5", L"6", L"7"}, {L"3=3", L"6=6"}},
       {"changes only", [](LoadedItem *item) { item->setFlags(DCObject::STORE_CHANGES_ONLY); },
        {L"a", L"a", L"b", L"b", L"c"}, {L"a=a", L"b=b", L"c=c"}},
       {"changes only before the cache is loaded",
        [](LoadedItem *item)
        {
           item->setFlags(DCObject::STORE_CHANGES_ONLY);
           item->forgetCache();
        },
        {L"a", L"a", L"b", L"b", L"c"}, {L"b=b", L"c=c"}},
       {"retention none", [](LoadedItem *item) { item->setRetentionType(DCI_RETENTION_NONE); }, {L"a", L"b"}, {}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      WriterRun run(true, {});
      auto item = makeItem(DCI_DATA_TYPE_STRING);
      c.setup(item.get());
      for (size_t i = 0; i < c.values.size(); i++)
         Push(item.get(), static_cast<int64_t>(i), c.values[i]);
      run.finish();
      EXPECT_EQ(StoredValues(*item), c.stored);
      std::wstring last = c.values.back();
      EXPECT_EQ(RawRow(*item), last + L"=" + last);
      ASSERT_EQ(item->getCachedValues().size(), 1u);
      EXPECT_EQ(item->getCachedValues()[0].getString(), last);
   }
}

TEST_F(NewValueTest, ClustersTransformOnlyAggregatedValues)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   for (bool aggregated : {false, true})
   {
      SCOPED_TRACE(aggregated ? "aggregated" : "not aggregated");
      WriterRun run(true, {});
      auto item = makeItem(DCI_DATA_TYPE_INT32, cluster);
      item->setTransformationScript(L"return $1 * 8;");
      if (aggregated)
         item->setFlags(DCObject::TRANSFORM_AGGREGATED);
      Push(item.get(), 0, L"5");
      run.finish();
      EXPECT_EQ(StoredValues(*item), std::vector<std::wstring>{aggregated ? L"5=40" : L"5=5"});
   }
}

// A past value is stored but leaves the previous raw value and the cache;
// a refused value leaves no trace at all.
TEST_F(NewValueTest, PastValuesNeedPermissionAndAGoneOwnerRefusesValues)
{
   WriterRun run(true, {});
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Push(item.get(), 10, L"10");
   Push(item.get(), 5, L"5", DCE_COLLECTION_ERROR);
   bool updateStatus;
   EXPECT_EQ(item->processNewValue(At(5), L"5", &updateStatus, true), DCE_SUCCESS);
   EXPECT_EQ(item->getPrevValueTimestamp(), At(10).asMilliseconds());
   EXPECT_STREQ(item->getCachedValues()[0].getString(), L"10");
   EXPECT_EQ(item->getLastValueTimestamp(), At(10).asMilliseconds());

   auto gone = std::make_shared<Node>(L"gone", Address(L"10.9.0.2"), 0);
   auto orphan = makeItem(DCI_DATA_TYPE_INT32, gone);
   gone.reset();
   Push(orphan.get(), 20, L"1", DCE_COLLECTION_ERROR);
   run.finish();
   EXPECT_EQ(StoredValues(*item), (std::vector<std::wstring>{L"5=5", L"10=10"}));
   EXPECT_TRUE(StoredValues(*orphan).empty());
   EXPECT_EQ(RawRow(*item), L"10=10");
}

// Only an item without delta, script or conversion keeps the value as it
// came; each of them still transforms, and a script that does not compile
// refuses the value.
TEST_F(NewValueTest, EachKindOfTransformationStillApplies)
{
   WriterRun run(true, {});
   struct
   {
      int dataType;
      int transformedType;
      int delta;
      const wchar_t *script;
      DataCollectionError result;
      std::vector<std::wstring> stored;
   } cases[] = {
       {DCI_DATA_TYPE_STRING, DCI_DATA_TYPE_NULL, DCM_ORIGINAL_VALUE, L"", DCE_SUCCESS, {L"2.50=2.50"}},
       {DCI_DATA_TYPE_STRING, DCI_DATA_TYPE_STRING, DCM_ORIGINAL_VALUE, L"", DCE_SUCCESS, {L"2.50=2.50"}},
       {DCI_DATA_TYPE_STRING, DCI_DATA_TYPE_FLOAT, DCM_ORIGINAL_VALUE, L"", DCE_SUCCESS, {L"2.50=2.5"}},
       {DCI_DATA_TYPE_FLOAT, DCI_DATA_TYPE_NULL, DCM_SIMPLE, L"", DCE_SUCCESS, {L"2.50=0.0"}},
       {DCI_DATA_TYPE_FLOAT, DCI_DATA_TYPE_NULL, DCM_ORIGINAL_VALUE, L"return $1 * 2;", DCE_SUCCESS, {L"2.50=5.0"}},
       {DCI_DATA_TYPE_FLOAT, DCI_DATA_TYPE_NULL, DCM_ORIGINAL_VALUE, L"return (;", DCE_COLLECTION_ERROR, {}},
   };
   std::vector<std::shared_ptr<LoadedItem>> items;
   for (const auto &c : cases)
   {
      auto item = makeItem(c.dataType);
      item->setTransformedDataType(c.transformedType);
      item->setDeltaCalculation(c.delta);
      item->setTransformationScript(c.script);
      Push(item.get(), 1, L"2.50", c.result);
      items.push_back(item);
   }
   run.finish();
   for (size_t i = 0; i < items.size(); i++)
      EXPECT_EQ(StoredValues(*items[i]), cases[i].stored) << "case " << i;
}

// What an agent collected and sent later enters as processNewDCValue lets
// a value in, and its time counts as the item's latest poll whatever came
// of the value. Its UTF-8 text is stored as given only where the
// transformation left the value as it came. The caller's owner serves only
// when it is the item's own: an item whose owner is gone refuses the value
// whatever owner the caller holds.
TEST_F(NewValueTest, AgentCollectedValuesPassOverDisabledItemsAndRepeatsAndRaiseThePollTime)
{
   WriterRun run(true, {});
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   item->setStatus(ITEM_STATUS_NOT_SUPPORTED, false, false);
   struct
   {
      int64_t second;
      const wchar_t *text;
      bool disabled;
      DataCollectionError result;
      int64_t lastValueSecond;
      int64_t lastPollSecond;
   } cases[] = {
       {1, L"1", false, DCE_SUCCESS, 1, 1},          // the not supported item works again
       {1, L"2", false, DCE_SUCCESS, 1, 1},          // a repeated timestamp: passed over
       {0, L"3", false, DCE_COLLECTION_ERROR, 1, 1}, // older than the last value: refused
       {4, L"4", true, DCE_SUCCESS, 1, 4},           // a disabled item: passed over
       {5, L"5", false, DCE_SUCCESS, 5, 5},
   };
   for (const auto &c : cases)
   {
      item->setStatus(c.disabled ? ITEM_STATUS_DISABLED : ITEM_STATUS_ACTIVE, false, false);
      std::string utf8 = Narrow(c.text);
      bool updateStatus;
      EXPECT_EQ(item->processCollectedValue(node, At(c.second), c.text, utf8.c_str(), &updateStatus), c.result) << Narrow(c.text);
      EXPECT_EQ(item->getLastValueTimestamp(), At(c.lastValueSecond).asMilliseconds()) << Narrow(c.text);
      EXPECT_EQ(item->getLastPollTime(), At(c.lastPollSecond).asMilliseconds()) << Narrow(c.text);
   }
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);

   auto scaled = makeItem(DCI_DATA_TYPE_FLOAT);
   scaled->setTransformationScript(L"return $1 * 8;");
   bool updateStatus;
   EXPECT_EQ(scaled->processCollectedValue(nullptr, At(1), L"2", "2", &updateStatus), DCE_SUCCESS);
   auto gone = std::make_shared<Node>(L"gone", Address(L"10.9.0.2"), 0);
   auto orphan = makeItem(DCI_DATA_TYPE_INT32, gone);
   gone.reset();
   EXPECT_EQ(orphan->processCollectedValue(node, At(1), L"1", "1", &updateStatus), DCE_COLLECTION_ERROR);
   run.finish();
   EXPECT_EQ(StoredValues(*item), (std::vector<std::wstring>{L"1=1", L"5=5"}));
   EXPECT_EQ(StoredValues(*scaled), std::vector<std::wstring>{L"2=16.0"});
   EXPECT_TRUE(StoredValues(*orphan).empty());
}

TEST_F(NewValueTest, ComputedItemsRefuseWhatIsNotFiniteAndKeepMissingSamples)
{
   WriterRun run(true, {});
   auto item = makeItem(DCI_DATA_TYPE_FLOAT, nullptr, nullptr, DCI_ORIGIN_COMPUTED);
   auto agentItem = makeItem(DCI_DATA_TYPE_FLOAT);
   SampleAttributes missing;
   missing.quality = SAMPLE_QUALITY_NO_VALUE;
   SampleAttributes unbounded;
   unbounded.hasBounds = true;
   unbounded.upperBound = std::numeric_limits<double>::infinity();
   SampleAttributes estimated;
   estimated.quality = 2;
   estimated.completeness = 0.5;

   EXPECT_FALSE(item->processNewValue(At(1), std::nan(""), nullptr));
   EXPECT_FALSE(item->processNewValue(At(2), std::numeric_limits<double>::infinity(), nullptr));
   EXPECT_FALSE(item->processNewValue(At(3), 1.0, &unbounded));
   EXPECT_FALSE(agentItem->processNewValue(At(4), 1.0, nullptr));
   EXPECT_TRUE(item->processNewValue(At(5), std::nan(""), &missing));
   EXPECT_TRUE(item->processNewValue(At(6), 0.1 + 0.2, &estimated));
   run.finish();
   EXPECT_EQ(StoredValues(*item), std::vector<std::wstring>{L"0.3=0.3"});
   EXPECT_EQ(RowCount(L"dci_sample_attributes WHERE item_id=" + Number(item->getId())), 2);
   EXPECT_EQ(QueryValue((L"SELECT quality FROM dci_sample_attributes WHERE sample_timestamp=" + Number(At(5).asMilliseconds())).c_str()),
             L"4");
   EXPECT_TRUE(StoredValues(*agentItem).empty());
}

TEST_F(NewValueTest, TrafficItemsKeepTheirInterfaceUtilization)
{
   struct Case
   {
      const char *label;
      const wchar_t *tag;
      uint64_t speed;
      const wchar_t *value;
      int32_t inbound;
      int32_t outbound;
   } cases[] = {
       {"inbound percent", L"iface.inbound.util", 1000000, L"57", 570, -1},
       {"outbound bytes", L"iface.outbound.bytes", 1000000, L"62500", -1, 500},
       {"outbound bytes capped", L"iface.outbound.bytes", 1000000, L"250000", -1, 1000},
       {"inbound bits", L"iface.inbound.bits", 10000, L"2500", 250, -1},
       {"negative value", L"iface.inbound.bits", 10000, L"-2500", -1, -1},
       {"speed unknown", L"iface.inbound.util", 0, L"57", -1, -1},
       {"not a traffic tag", L"iface.errors", 1000000, L"57", -1, -1},
   };
   WriterRun run(true, {});
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
      iface->setSpeed(c.speed);
      auto item = makeItem(DCI_DATA_TYPE_INT64, nullptr, c.tag);
      item->setRelatedObject(iface->getId());
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      Push(item.get(), 0, c.value);
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      EXPECT_EQ(iface->getInboundUtilization(), c.inbound);
      EXPECT_EQ(iface->getOutboundUtilization(), c.outbound);

      item->processNewError(DCE_COMM_ERROR, At(1));
      EXPECT_EQ(iface->getInboundUtilization(), -1);
      EXPECT_EQ(iface->getOutboundUtilization(), -1);
   }

   // Without a speed no share of it is known: a value then leaves the last
   // utilization alone, and one whose speed went away while it waited for
   // the pool gives none.
   auto iface = Insert(std::make_shared<Interface>(L"eth1", node->getId(), 0));
   auto item = makeItem(DCI_DATA_TYPE_INT64, nullptr, L"iface.inbound.bits");
   item->setRelatedObject(iface->getId());
   int64_t second = 0;
   for (const auto &[speed, utilization] : {std::pair<uint64_t, int32_t>(10000, 250), std::pair<uint64_t, int32_t>(0, 250)})
   {
      iface->setSpeed(speed);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      Push(item.get(), second++, L"2500");
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      EXPECT_EQ(iface->getInboundUtilization(), utilization);
   }
   iface->setSpeed(10000);
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 1);
   std::promise<void> release;
   ThreadPoolExecuteTask(g_mainThreadPool, [waited = release.get_future().share()] { waited.wait(); });
   Push(item.get(), second++, L"5000");
   iface->setSpeed(0);
   release.set_value();
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
   EXPECT_EQ(iface->getInboundUtilization(), 0);
}

TEST_F(NewValueTest, NodeStatusIsRecalculatedWhenTheValueChanges)
{
   WriterRun run(true, {});
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   auto plain = makeItem(DCI_DATA_TYPE_INT32);
   item->setFlags(DCObject::CALCULATE_NODE_STATUS);
   bool updateStatus;
   const std::pair<const wchar_t *, bool> steps[] = {{L"1", true}, {L"1", false}, {L"2", true}};
   for (size_t i = 0; i < std::size(steps); i++)
   {
      item->processNewValue(At(static_cast<int64_t>(i)), steps[i].first, &updateStatus, false);
      EXPECT_EQ(updateStatus, steps[i].second) << i;
      plain->processNewValue(At(static_cast<int64_t>(i)), steps[i].first, &updateStatus, false);
      EXPECT_FALSE(updateStatus) << i;
   }
}

// The standby's cache and previous raw value follow the values the active
// server fed; only stored values enter the cache, and only newer ones.
TEST_F(NewValueTest, TheStandbyFollowsTheFeed)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   item->forgetCache();
   item->feedValueFromPeer(At(1), L"5", L"50", false, false);
   EXPECT_EQ(item->getPrevValueTimestamp(), At(1).asMilliseconds());
   EXPECT_FALSE(item->isCacheLoaded());

   item->feedValueFromPeer(At(2), L"6", L"60", true, false);
   EXPECT_TRUE(item->isCacheLoaded());
   item->feedValueFromPeer(At(1), L"4", L"40", true, false);
   ASSERT_EQ(item->getCachedValues().size(), 1u);
   EXPECT_STREQ(item->getCachedValues()[0].getString(), L"60");
   EXPECT_EQ(item->getLastValueTimestamp(), At(2).asMilliseconds());
   EXPECT_EQ(item->getPrevValueTimestamp(), At(2).asMilliseconds());

   // The next value the standby processes itself is a delta against the fed raw value.
   item->setDeltaCalculation(DCM_SIMPLE);
   WriterRun run(true, {});
   Push(item.get(), 3, L"10");
   run.finish();
   EXPECT_EQ(StoredValues(*item), std::vector<std::wstring>{L"10=4"});
}

TEST_F(NewValueTest, StatisticsCountTheItemsAndCachesOfTargets)
{
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.9.0.3"), 0));
   for (int i = 0; i < 3; i++)
      ASSERT_TRUE(node->addDCObject(newItem(DCI_DATA_TYPE_INT32), false, false));
   EXPECT_EQ(GetDataCollectionItemCount(*node), 3);
   EXPECT_EQ(GetDataCollectionItemCount(*other), 0);
   std::unique_ptr<DCItem> single(newItem(DCI_DATA_TYPE_INT32));
   EXPECT_GT(single->getCacheMemoryUsage(), 0u);
   EXPECT_EQ(GetDataCollectionCacheMemoryUsage(*node), 3 * single->getCacheMemoryUsage());
   EXPECT_EQ(GetDataCollectionCacheMemoryUsage(*other), 0u);
}
