// Value caches read from stored history: the newest rows first, up to the
// cache size, in the single table, the per-object table and beside a
// target's older-layout table, with the statement of each database; the
// cache loader thread working its queue; and a reload that keeps the
// values the writers have not stored yet and those that arrive while it
// reads.
#include "db-writer-internal.h"
#include "dc-item-cache-internal.h"
#include "writer-fixture.h"

#include "lookup-tree.h"
#include "wait-until.h"

#include <ovcore-datacoll-cache-loader.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-statistics.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-datacoll.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
const int64_t BASE_SECONDS = 4102444800;

std::wstring Number(long long n)
{
   return std::to_wstring(n);
}

Timestamp At(int64_t second)
{
   return Timestamp::fromMilliseconds((BASE_SECONDS + second) * 1000);
}

class LoadedNode : public Node
{
 public:
   LoadedNode() : Node(L"host", Address(L"10.9.2.1"), 0) {}
   void setRuntimeFlags(uint32_t flags) { m_runtimeFlags = flags; }
};

// An item as it is right after loading from the database: thresholds, but
// no cache yet.
class LoadedItem : public DCItem
{
 public:
   LoadedItem(uint32_t id, int origin, const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(id, L"Metric", origin, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner)
   {
      auto threshold = new Threshold(this);
      threshold->setFunction(F_AVERAGE, OP_GT, L"10");
      threshold->setSampleCounts(5, 1);
      addThreshold(threshold);
      m_cache.clear();
      m_cacheLoaded = false;
   }
   using DCItem::buildCacheLoadQuery;
};

// Holds the writers' transactions back until opened: what they have taken
// stays unwritten meanwhile.
class HeldWriters
{
 public:
   HeldWriters()
   {
      s_held = this;
      g_dbWriterBegin = [](db_handle_t *hdb, bool pipelined)
      {
         s_held->pass();
         return WriterBegin(hdb, pipelined);
      };
   }
   ~HeldWriters()
   {
      open();
      g_dbWriterBegin = WriterBegin;
   }
   void open()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_open = true;
      m_opened.notify_all();
   }

 private:
   void pass()
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_opened.wait(guard, [this] { return m_open; });
   }

   static inline HeldWriters *s_held = nullptr;
   std::mutex m_lock;
   std::condition_variable m_opened;
   bool m_open = false;
};

// Long enough for a machine busy with the whole suite; the tests wait for
// conditions, never for this time.
constexpr uint32_t WAIT_BOUND_MS = 60000;

// Tells when a reload has come to wait for the writers.
class ReloadWaitWatch
{
 public:
   ReloadWaitWatch()
   {
      s_reached = false;
      g_cacheReloadWait = [](uint32_t targetId, int storageClass)
      {
         s_reached = true;
         WaitForQueuedValues(targetId, storageClass);
      };
   }
   ~ReloadWaitWatch() { g_cacheReloadWait = WaitForQueuedValues; }
   ReloadWaitWatch(const ReloadWaitWatch &) = delete;
   ReloadWaitWatch &operator=(const ReloadWaitWatch &) = delete;

   bool reached() const { return s_reached; }

 private:
   static inline std::atomic<bool> s_reached{false};
};

// "value@second" newest first, "-" for a placeholder.
std::vector<std::wstring> Cached(const DCItem &item)
{
   std::vector<std::wstring> texts;
   for (const ItemValue &value : item.getCachedValues())
      texts.push_back(value.isPlaceholder()
                          ? L"-"
                          : std::wstring(value.getString()) + L"@" + Number(value.getTimestamp().asMilliseconds() / 1000 - BASE_SECONDS));
   return texts;
}

class CacheLoadTest : public testing::Test
{
 protected:
   void SetUp() override { node = Insert(std::make_shared<LoadedNode>()); }
   void TearDown() override
   {
      g_dciCacheLoaderQueue.clear();
      ResetObjectStore();
   }

   // Stored history of item 700 at the given seconds, the value being the second.
   void store(const std::wstring &table, std::initializer_list<int> seconds, bool v5 = false)
   {
      for (int second : seconds)
      {
         std::wstring timestamp = v5 ? Number(BASE_SECONDS + second) : Number((BASE_SECONDS + second) * 1000);
         ExecuteSQL((L"INSERT INTO " + table + L" (item_id,idata_timestamp,idata_value) VALUES (700," + timestamp + L",'" + Number(second) +
                     L"')")
                        .c_str());
      }
   }

   std::wstring objectTable() const { return L"idata_" + Number(node->getId()); }

   std::shared_ptr<LoadedNode> node;
};
} // namespace

TEST_F(CacheLoadTest, TheNewestStoredValuesFillTheCacheInEveryLayout)
{
   struct Case
   {
      const char *label;
      bool singleTable;
      bool v5;
      std::vector<std::wstring> expected;
   } cases[] = {{"single table, more rows than slots", true, false, {L"7@7", L"6@6", L"5@5", L"4@4", L"3@3"}},
                {"per-object table, two rows", false, false, {L"2@2", L"1@1", L"-", L"-", L"-"}},
                {"per-object table beside the older one", false, true, {L"6@6", L"5@5", L"4@4", L"3@3", L"-"}}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      WriterRun run(c.singleTable, {}, {node->getId()});
      run.finish();
      std::wstring v5Table = L"idata_v5_" + Number(node->getId());
      if (c.singleTable)
         store(L"idata", {1, 2, 3, 4, 5, 6, 7});
      else if (!c.v5)
         store(objectTable(), {1, 2});
      else
      {
         ExecuteSQL((L"CREATE TABLE " + v5Table + L" (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255))")
                        .c_str());
         store(objectTable(), {5, 6});
         store(v5Table, {3, 4}, true);
      }
      node->setRuntimeFlags(c.v5 ? ODF_HAS_IDATA_V5_TABLE : 0);

      LoadedItem item(700, DCI_ORIGIN_PUSH, node);
      item.reloadCache(false);
      EXPECT_TRUE(item.isCacheLoaded());
      EXPECT_EQ(Cached(item), c.expected);
      if (c.v5)
         ExecuteSQL((L"DROP TABLE " + v5Table).c_str());
   }
}

TEST_F(CacheLoadTest, EveryDatabaseReadsTheNewestRowsItsOwnWay)
{
   struct Case
   {
      const char *label;
      int syntax;
      bool singleTable;
      bool v5;
      const wchar_t *query;
   } cases[] = {
       {"PostgreSQL", DB_SYNTAX_PGSQL, false, false,
        L"SELECT idata_value,idata_timestamp FROM idata_# WHERE item_id=700 ORDER BY idata_timestamp DESC LIMIT 5"},
       {"MySQL beside the older table", DB_SYNTAX_MYSQL, false, true,
        L"SELECT idata_value,idata_timestamp FROM (SELECT idata_value,idata_timestamp FROM idata_# WHERE item_id=700 UNION ALL SELECT "
        L"idata_value,CAST(idata_timestamp AS SIGNED)*1000 FROM idata_v5_# WHERE item_id=700) d ORDER BY idata_timestamp DESC LIMIT 5"},
       {"MS SQL single table", DB_SYNTAX_MSSQL, true, false,
        L"SELECT TOP 5 idata_value,idata_timestamp FROM idata WHERE item_id=700 ORDER BY idata_timestamp DESC"},
       {"Oracle beside the older table", DB_SYNTAX_ORACLE, false, true,
        L"SELECT * FROM (SELECT idata_value,idata_timestamp FROM (SELECT idata_value,idata_timestamp FROM idata_# WHERE item_id=700 UNION "
        L"ALL SELECT idata_value,idata_timestamp*1000 FROM idata_v5_# WHERE item_id=700) ORDER BY idata_timestamp DESC) WHERE ROWNUM <= 5"},
       {"DB2 single table", DB_SYNTAX_DB2, true, false,
        L"SELECT idata_value,idata_timestamp FROM idata WHERE item_id=700 ORDER BY idata_timestamp DESC FETCH FIRST 5 ROWS ONLY"},
       {"Informix", DB_SYNTAX_INFORMIX, false, false,
        L"SELECT idata_value,idata_timestamp FROM idata_# WHERE item_id=700 ORDER BY idata_timestamp DESC"},
       {"TimescaleDB storage classes", DB_SYNTAX_TSDB, true, false,
        L"SELECT idata_value,timestamptz_to_ms(idata_timestamp) FROM idata_sc_default WHERE item_id=700 AND idata_timestamp >= (SELECT "
        L"ms_to_timestamptz(cache_timestamp) FROM raw_dci_values WHERE item_id=700) ORDER BY idata_timestamp DESC LIMIT 5"}};
   LoadedItem item(700, DCI_ORIGIN_PUSH, node);
   int realSyntax = g_dbSyntax;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      SetSingleTableLayout(c.singleTable);
      node->setRuntimeFlags(c.v5 ? ODF_HAS_IDATA_V5_TABLE : 0);
      std::wstring expected = WithTargetId(c.query, node->getId());
      g_dbSyntax = c.syntax;
      String query = item.buildCacheLoadQuery(*node, 5);
      g_dbSyntax = realSyntax;
      EXPECT_EQ(std::wstring(query.cstr()), expected);
   }
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
}

TEST_F(CacheLoadTest, AFailedSelectLeavesALoadedCacheOfPlaceholders)
{
   WriterRun run(false, {});
   run.finish();
   LoadedItem item(700, DCI_ORIGIN_PUSH, node);
   item.reloadCache(false);
   EXPECT_TRUE(item.isCacheLoaded());
   EXPECT_EQ(Cached(item), (std::vector<std::wstring>{L"-", L"-", L"-", L"-", L"-"}));
}

// The start-up walk queues one target's items at a time and goes on only
// once the loader took them, so the backlog never grows with the database.
TEST_F(CacheLoadTest, TheStartUpWalkQueuesNoFasterThanTheLoaderTakes)
{
   std::vector<std::shared_ptr<LoadedNode>> nodes = {node, Insert(std::make_shared<LoadedNode>()), Insert(std::make_shared<LoadedNode>())};
   uint32_t itemId = 800;
   for (const auto &target : nodes)
      for (int i = 0; i < 2; i++)
         ASSERT_TRUE(target->addDCObject(new LoadedItem(itemId++, DCI_ORIGIN_PUSH, target), false, false));
   std::thread walk([] { LoadLastValues(1); });
   std::vector<std::pair<uint32_t, uint32_t>> taken;
   for (size_t i = 0; i < nodes.size(); i++)
   {
      EXPECT_TRUE(WaitUntil([] { return GetDCICacheLoaderQueueSize() == 2; }, WAIT_BOUND_MS)) << "target " << i;
      for (int k = 0; k < 2; k++)
      {
         CacheLoadRequest request = g_dciCacheLoaderQueue.getOrBlock(WAIT_BOUND_MS);
         taken.emplace_back(request.targetId, request.itemId);
      }
   }
   walk.join();
   std::sort(taken.begin(), taken.end());
   EXPECT_EQ(taken, (std::vector<std::pair<uint32_t, uint32_t>>{{nodes[0]->getId(), 800},
                                                               {nodes[0]->getId(), 801},
                                                               {nodes[1]->getId(), 802},
                                                               {nodes[1]->getId(), 803},
                                                               {nodes[2]->getId(), 804},
                                                               {nodes[2]->getId(), 805}}));
}

// At start-up a pushed item waits for the loader; a polled one refills its
// five slots within 300 seconds and takes placeholders at once. A forced
// reload reads the history again.
TEST_F(CacheLoadTest, TheCacheLoaderReadsTheHistoryOfQueuedItems)
{
   WriterRun run(true, {});
   run.finish();
   store(L"idata", {1, 2, 3});
   StartCacheLoaderThread();
   auto pushed = new LoadedItem(700, DCI_ORIGIN_PUSH, node);
   auto polled = new LoadedItem(701, DCI_ORIGIN_AGENT, node);
   ASSERT_TRUE(node->addDCObject(pushed, false, false));
   ASSERT_TRUE(node->addDCObject(polled, false, false));
   node->updateDciCache();
   EXPECT_EQ(Cached(*polled), (std::vector<std::wstring>{L"-", L"-", L"-", L"-", L"-"}));
   EXPECT_TRUE(WaitUntil([pushed] { return pushed->isCacheLoaded(); }, WAIT_BOUND_MS));
   EXPECT_EQ(Cached(*pushed), (std::vector<std::wstring>{L"3@3", L"2@2", L"1@1", L"-", L"-"}));
   EXPECT_EQ(GetDCICacheLoaderQueueSize(), 0);
   ShutdownCacheLoaderQueue();
   JoinCacheLoaderThread();

   store(L"idata", {4});
   node->reloadDCItemCache(700);
   EXPECT_EQ(Cached(*pushed), (std::vector<std::wstring>{L"4@4", L"3@3", L"2@2", L"1@1", L"-"}));
}

// The writers are stopped, so the pushed values never reach the table:
// the reload must keep them from the cache.
TEST_F(CacheLoadTest, AReloadKeepsValuesNotStoredYetAndThoseArrivingMeanwhile)
{
   WriterRun run(true, {});
   run.finish();
   store(L"idata", {1, 2, 3});
   // Its thresholds' events hold the item, so it lives in a shared pointer.
   auto shared = std::make_shared<LoadedItem>(700, DCI_ORIGIN_PUSH, node);
   LoadedItem &item = *shared;
   item.loadCache();
   ASSERT_FALSE(item.isCacheLoaded());
   ASSERT_EQ(GetDCICacheLoaderQueueSize(), 1);
   bool updateStatus;
   for (int second : {10, 11})
      ASSERT_EQ(item.processNewValue(At(second), Number(second).c_str(), &updateStatus, false), DCE_SUCCESS);
   item.reloadCache(false);
   EXPECT_EQ(Cached(item), (std::vector<std::wstring>{L"11@11", L"10@10", L"3@3", L"2@2", L"1@1"}));

   std::thread pusher(
       [&item]
       {
          bool status;
          for (int second = 12; second < 400; second++)
             item.processNewValue(At(second), Number(second).c_str(), &status, false);
       });
   for (int i = 0; i < 50; i++)
   {
      item.reloadCache(true);
      std::vector<ItemValue> values = item.getCachedValues();
      for (size_t j = 1; j < values.size(); j++)
         ASSERT_GT(values[j - 1].getTimestamp().asMilliseconds(), values[j].getTimestamp().asMilliseconds());
   }
   pusher.join();
   item.reloadCache(true);
   EXPECT_EQ(Cached(item), (std::vector<std::wstring>{L"399@399", L"398@398", L"397@397", L"396@396", L"395@395"}));
}

// A cache of one pushes out values the held writers have not stored yet;
// once a threshold needs three, a reload must still find them, also when
// two threads prepare the writer's statements on PostgreSQL.
TEST_F(CacheLoadTest, AGrownCacheFindsTheValuesItPushedOutWhileTheWritersHoldThem)
{
   for (const Variables &variables : {Variables{}, Variables{{L"DBWriter.BackgroundWorkers", L"2"}}})
   {
      SCOPED_TRACE(variables.empty() ? "one preparation thread" : "two preparation threads");
      WriterRun run(true, variables);
      auto item = std::make_shared<DCItem>(702, L"Metric", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                           DCI_RETENTION_DEFAULT, nullptr, node);
      ReloadWaitWatch watch;
      std::atomic<bool> reloaded{false};
      std::thread reload;
      {
         HeldWriters held;
         bool updateStatus;
         for (int second : {1, 2, 3})
            ASSERT_EQ(item->processNewValue(At(second), Number(second).c_str(), &updateStatus, false), DCE_SUCCESS);
         auto threshold = new Threshold(item.get());
         threshold->setFunction(F_AVERAGE, OP_GT, L"10");
         threshold->setSampleCounts(3, 1);
         item->addThreshold(threshold);
         reload = std::thread(
             [&item, &reloaded]
             {
                item->reloadCache(true);
                reloaded = true;
             });
         EXPECT_TRUE(WaitUntil([&] { return watch.reached() || reloaded; }, WAIT_BOUND_MS));
         EXPECT_TRUE(watch.reached()) << "the reload waits for the held writers";
      }
      reload.join();
      EXPECT_EQ(Cached(*item), (std::vector<std::wstring>{L"3@3", L"2@2", L"1@1"}));
   }
}
