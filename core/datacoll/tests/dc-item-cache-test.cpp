// The size of an item's value cache: one value by default, the longest span
// of its threshold functions, none for items that keep no values; a cache
// that must grow takes placeholders, which new values push out, unless it
// would take too long to refill: then it waits for the cache loader.
#include "dc-test-fixture.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-datacoll-info.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-datacoll.h>

namespace
{
// An item whose threshold arrives as a load brings it, before its cache
// is sized again.
class ReloadedItem : public CountingItem
{
 public:
   using CountingItem::CountingItem;
   // Puts the threshold straight into the list without resizing the cache, as addThreshold would,
   // so the old size stands until loadCache runs.
   void takeThreshold(Threshold *threshold)
   {
      // The list is made with the first threshold and owns what it is given, so callers hand over
      // a threshold made with new and do not delete it.
      if (m_thresholds == nullptr)
         m_thresholds = std::make_unique<ObjectArray<Threshold>>(8, 8, Ownership::True);
      m_thresholds->add(threshold);
   }
};

class CacheTest : public DataCollectionTest
{
 protected:
   std::shared_ptr<DCItem> makeItemOn(const std::shared_ptr<DataCollectionOwner> &owner, uint32_t flags = 0)
   {
      auto item = std::make_shared<CountingItem>(400, L"Metric", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, owner);
      item->setFlags(flags);
      return item;
   }

   // The bare pointer must be passed on to an item's addThreshold or takeThreshold, which takes it
   // over.
   static Threshold *ThresholdOver(const DCItem &item, int function, uint32_t samples)
   {
      auto threshold = new Threshold(&item);
      threshold->setFunction(function, OP_GT, L"10");
      threshold->setSampleCounts(samples, 1);
      return threshold;
   }
};
} // namespace

TEST_F(CacheTest, TheLongestThresholdSpanSizesTheCache)
{
   auto item = makeItemOn(node);
   EXPECT_TRUE(item->isCacheLoaded());
   ASSERT_EQ(item->getCachedValues().size(), 1u);
   EXPECT_TRUE(item->getCachedValues()[0].isPlaceholder());

   // The thresholds pile up on one item, so each size is the largest need so far: F_LAST over 9
   // and F_ERROR over 7 need one value, F_AVERAGE raises the cache to 5, F_SUM over 3 leaves it
   // there, F_MEAN_DEVIATION makes it 6.
   struct Step
   {
      int function;
      uint32_t samples;
      size_t size;
   } steps[] = {{F_LAST, 9, 1}, {F_ERROR, 7, 1}, {F_AVERAGE, 5, 5}, {F_SUM, 3, 5}, {F_MEAN_DEVIATION, 6, 6}};
   for (const Step &step : steps)
   {
      item->addThreshold(ThresholdOver(*item, step.function, step.samples));
      EXPECT_EQ(item->getCachedValues().size(), step.size) << step.function;
   }

   bool updateStatus;
   // The value enters at index 0 and the placeholders move back one place; as the size stays 6,
   // one of them drops out.
   item->processNewValue(Timestamp::fromMilliseconds(5000), L"17", &updateStatus, false);
   std::vector<ItemValue> values = item->getCachedValues();
   ASSERT_EQ(values.size(), 6u);
   EXPECT_STREQ(values[0].getString(), L"17");
   EXPECT_TRUE(values[1].isPlaceholder());
   EXPECT_EQ(item->getCacheMemoryUsage(), 6 * (sizeof(ItemValue) + sizeof(void *)));
}

// A count that was -1 to a client holds no more values than the limit.
TEST_F(CacheTest, ASpanBeyondTheLimitSizesTheCacheAtTheLimit)
{
   auto item = makeItemOn(node);
   Threshold *threshold = ThresholdOver(*item, F_AVERAGE, UINT32_MAX);
   // Checked before the item sees the threshold: an uncut count would ask addThreshold for
   // 4294967295 values.
   ASSERT_EQ(threshold->getSampleCount(), MAX_THRESHOLD_SAMPLE_COUNT);
   item->addThreshold(threshold);
   EXPECT_EQ(item->getCachedValues().size(), MAX_THRESHOLD_SAMPLE_COUNT);
}

TEST_F(CacheTest, ItemsThatKeepNoValuesHaveNoCache)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   auto prototype = makeItemOn(node);
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   auto notATarget = std::make_shared<DataCollectionOwner>();
   auto templateItem = makeItemOn(notATarget);
   for (const auto &[label, item, required] : {std::tuple{"cluster", makeItemOn(cluster), 0u},
                                               std::tuple{"aggregating cluster", makeItemOn(cluster, DCObject::AGGREGATE_ON_CLUSTER), 1u},
                                               std::tuple{"prototype", prototype, 0u}, std::tuple{"no target", templateItem, 0u}})
   {
      SCOPED_TRACE(label);
      std::shared_ptr<DataCollectionOwner> owner = item->getOwner();
      EXPECT_EQ(item->calculateRequiredCacheSize(owner), required);
   }
   auto unaggregated = makeItemOn(cluster);
   EXPECT_FALSE(unaggregated->isCacheLoaded());
   EXPECT_EQ(unaggregated->getCacheMemoryUsage(), 0u);
   bool updateStatus;
   // The value is accepted although nothing is kept: an item without a cache still reports
   // success, and the value does not bring a cache into being.
   EXPECT_EQ(unaggregated->processNewValue(Timestamp::fromMilliseconds(5000), L"3", &updateStatus, false), DCE_SUCCESS);
   EXPECT_TRUE(unaggregated->getCachedValues().empty());
}

TEST_F(CacheTest, ACacheThatWouldRefillSlowlyWaitsForItsHistory)
{
   // One value is held from the start, so 5 samples lack 4 polls, or 240 s, and are filled with
   // placeholders, while 7 samples lack 6 polls, or 360 s, and go to the loader. For the push,
   // computed and advanced-schedule items a single lacking value is enough to queue them.
   struct Case
   {
      const char *label;
      int origin;
      int scheduleType;
      const wchar_t *interval;
      uint32_t samples;
      bool queued;
   } cases[] = {{"4 polls of 60 s", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"60", 5, false},
                {"6 polls of 60 s", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"60", 7, true},
                {"push", DCI_ORIGIN_PUSH, DCI_SCHEDULE_CUSTOM, L"60", 2, true},
                {"computed", DCI_ORIGIN_COMPUTED, DCI_SCHEDULE_CUSTOM, L"60", 2, true},
                {"advanced schedule", DCI_ORIGIN_AGENT, DCI_SCHEDULE_ADVANCED, nullptr, 2, true}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      ReloadedItem item(400, L"Metric", c.origin, c.scheduleType, c.interval, node);
      item.takeThreshold(ThresholdOver(item, F_AVERAGE, c.samples));
      item.loadCache();
      EXPECT_EQ(item.isCacheLoaded(), !c.queued);
      EXPECT_EQ(GetDCICacheLoaderQueueSize(), c.queued ? 1 : 0);
      std::vector<ItemValue> values = item.getCachedValues();
      // A queued item keeps its single value until the loader has run; the other one has its full
      // span at once.
      EXPECT_EQ(values.size(), c.queued ? 1u : c.samples);
      // Taking the entry out leaves the queue empty, so that the next case counts from zero.
      if (c.queued)
         EXPECT_EQ(g_dciCacheLoaderQueue.get().itemId, 400u);
   }
}
