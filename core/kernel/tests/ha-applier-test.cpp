// The standby's journal applier on the real journal tables, on a SQLite
// file and on the PostgreSQL test server: the gap rule under a clock the
// tests set, rows that commit after their gap aged out, the final replay at
// activation and the truncation that forbids it, and (PostgreSQL, where a
// lease manager can be a standby) the applier loop and the data feed's
// lease test.
#include "core-db-environment.h"
#include "wait-until.h"

#include "../ha-applier.h"
#include "../ha-channel-internal.h"
#include "../ha-config.h"
#include "../ha-data-feed.h"
#include "../ha-lease.h"

#include <ovconfig.h>
#include <ovcore-kernel-ha-controller.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
time_t s_now = 1000000;

time_t TestClock()
{
   return s_now;
}

std::mutex s_batchLock;
std::vector<std::vector<int64_t>> s_batches;

void RecordBatch(const std::vector<HAJournalEntry> &batch)
{
   std::vector<int64_t> numbers;
   for (const HAJournalEntry &entry : batch)
      numbers.push_back(entry.sequence);
   std::lock_guard<std::mutex> guard(s_batchLock);
   s_batches.push_back(numbers);
}

// The numbers of every batch since the last call, in order.
std::vector<int64_t> TakeApplied()
{
   std::lock_guard<std::mutex> guard(s_batchLock);
   std::vector<int64_t> numbers;
   for (const std::vector<int64_t> &batch : s_batches)
      numbers.insert(numbers.end(), batch.begin(), batch.end());
   s_batches.clear();
   return numbers;
}

void InsertRow(int64_t seq)
{
   ExecuteSQL((L"INSERT INTO ha_change_journal (seq,entity_type,change_type,entity_id,entity_class,created_at) VALUES (" +
               std::to_wstring(seq) + L",'0','0'," + std::to_wstring(100 + seq) + L",2,0)")
                  .c_str());
}

void SetPeerWatermark(int64_t seq)
{
   ExecuteSQL((L"INSERT INTO ha_sync_state (node_guid,applied_seq,updated_at) VALUES ('peer'," + std::to_wstring(seq) + L",0)").c_str());
}

void LoadClusterSettings(const char *text)
{
   Config file;
   ASSERT_TRUE(file.loadConfigFromMemory(text, strlen(text), L"server", nullptr, false));
   int syntax = g_dbSyntax;
   g_dbSyntax = DB_SYNTAX_PGSQL;
   ASSERT_TRUE(HALoadConfigFrom(file));
   g_dbSyntax = syntax;
}

db_handle_t *NoConnection()
{
   return nullptr;
}

// A standby of this process whose lease manager only names the node: its
// GUID is the key of its watermark row.
class HAApplierTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ClearTables({L"ha_change_journal", L"ha_sync_state"});
      ExecuteSQL(L"DELETE FROM metadata WHERE var_name='HAJournalTruncatedAt'");
      LoadClusterSettings("[CLUSTER]\nClusterMode = yes\nJournalRetentionTime = 600\n");
      m_node = std::make_unique<HALeaseManager>(uuid::generate(), L"standby", NoConnection, HALeaseTiming{1, 3, 1});
      HASetLeaseManager(m_node.get());
      TakeApplied();
   }
   void TearDown() override
   {
      HASetLeaseManager(nullptr);
      m_node.reset();
      LoadClusterSettings("");
   }

   std::unique_ptr<HALeaseManager> m_node;
};

struct Step
{
   time_t at; // seconds after the first pass
   std::vector<int64_t> committed;
   std::vector<int64_t> applied;
   int64_t watermark;
};

struct Scenario
{
   const char *name;
   int64_t peerWatermark;
   std::vector<int64_t> rows;
   std::vector<Step> steps;
};
} // namespace

// Each scenario starts at watermark 0 with its rows and the active peer's
// recorded head, then makes passes at the times of its steps, committing
// the step's rows first.
TEST_F(HAApplierTest, TheGapRuleWaitsForRowsInFlightAndStillTakesLateOnes)
{
   const Scenario scenarios[] = {
       {"a gap below the peer's head is skipped", 10, {1, 2, 4}, {{0, {}, {1, 2, 4}, 4}}},
       {"a gap above it waits 60 s, then ages out", 2, {1, 2, 4}, {{0, {}, {1, 2}, 2}, {59, {}, {}, 2}, {60, {}, {4}, 4}}},
       {"a row committed within the wait comes in order", 2, {1, 2, 4}, {{0, {}, {1, 2}, 2}, {30, {3}, {3, 4}, 4}}},
       {"rows committed after their gap aged out are still applied, once each",
        2,
        {1, 2, 6},
        {{0, {}, {1, 2}, 2}, {60, {}, {6}, 6}, {61, {4}, {4}, 6}, {62, {3, 5}, {3, 5}, 6}, {63, {}, {}, 6}}},
       {"an aged-out gap is given up after the retention time", 2, {1, 2, 4}, {{0, {}, {1, 2}, 2}, {60, {}, {4}, 4}, {660, {3}, {}, 4}}},
       {"a second gap after the first waits on its own", 2, {1, 2, 4, 5, 7}, {{0, {}, {1, 2}, 2}, {60, {}, {4, 5}, 5}, {120, {}, {7}, 7}}},
   };
   for (const Scenario &scenario : scenarios)
   {
      SCOPED_TRACE(scenario.name);
      ClearTables({L"ha_change_journal", L"ha_sync_state"});
      for (int64_t row : scenario.rows)
         InsertRow(row);
      SetPeerWatermark(scenario.peerWatermark);
      HAJournalApplier applier(RecordBatch, TestClock);
      applier.start(0);
      time_t first = s_now;
      for (const Step &step : scenario.steps)
      {
         SCOPED_TRACE("at " + std::to_string(step.at) + " s");
         s_now = first + step.at;
         for (int64_t row : step.committed)
            InsertRow(row);
         applier.pass();
         EXPECT_EQ(TakeApplied(), step.applied);
         EXPECT_EQ(applier.getWatermark(), step.watermark);
         EXPECT_EQ(static_cast<int64_t>(HAChannelGetAppliedWatermark()), step.watermark);
         EXPECT_EQ(HAJournalReadWatermark(), step.watermark) << "the watermark is recorded";
      }
      s_now = first + 100000;
   }
}

TEST_F(HAApplierTest, StartTakesTheRecordedWatermarkUnlessGivenOne)
{
   InsertRow(5);
   InsertRow(6);
   HAJournalApplier first(RecordBatch, TestClock);
   first.start(5);
   EXPECT_EQ(HAJournalReadWatermark(), 5);
   HAJournalApplier restarted(RecordBatch, TestClock);
   restarted.start(-1);
   EXPECT_EQ(restarted.getWatermark(), 5);
   restarted.pass();
   EXPECT_EQ(TakeApplied(), std::vector<int64_t>{6});
}

// Activation applies every row after the watermark, gap or not, and what
// the aged-out gaps now hold; a later row of the same process is never
// replayed again. Once per process: the applier stays finalized.
TEST_F(HAApplierTest, FinalizingReplaysTheRestWithoutTheGapRule)
{
   InsertRow(1);
   InsertRow(3);
   InsertRow(4);
   HAChannelSetSyncHandler(RecordBatch, 1);
   ASSERT_TRUE(HAChannelFinalizeSync());
   EXPECT_EQ(TakeApplied(), (std::vector<int64_t>{3, 4}));
   EXPECT_EQ(HAChannelGetAppliedWatermark(), 4u);
   EXPECT_EQ(HAJournalReadWatermark(), 4);
}

// Rows this standby never applied were truncated: its warm state cannot be
// trusted and activation refuses, which the controller turns into exit 94.
// Once per process: the warm state stays inconsistent.
TEST_F(HAApplierTest, ATruncatedJournalRefusesActivation)
{
   InsertRow(9);
   ExecuteSQL(L"INSERT INTO metadata (var_name,var_value) VALUES ('HAJournalTruncatedAt','5')");
   HAChannelSetSyncHandler(RecordBatch, 3);
   EXPECT_FALSE(HAChannelFinalizeSync());
   EXPECT_TRUE(HAIsWarmStateInconsistent());
   EXPECT_TRUE(TakeApplied().empty()) << "nothing is applied to a state that is rebuilt anyway";
}

namespace
{
const std::wstring TEST_SCHEMA = L"ovcore_test_" + std::to_wstring(getpid());

db_handle_t *ConnectToTestSchema()
{
   ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
   return DBConnect(TestDriver(Backend::PostgreSQL), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                    TEST_SCHEMA.c_str(), nullptr);
}

// A real standby: the lease is held by another node for a while, so this
// node's manager sees it taken and stays STANDBY.
class HAStandbyTest : public HAApplierTest
{
 protected:
   void SetUp() override
   {
      if (CurrentBackend() != Backend::PostgreSQL)
         GTEST_SKIP() << "a lease manager runs on a shared database only";
      HAApplierTest::SetUp();
      ExecuteSQL(L"UPDATE ha_lease SET term=3,holder_guid='00000000-0000-0000-0000-000000000001',holder_incarnation=1,holder_name='active',"
                 L"holder_address='active.example',expires_at=CAST(EXTRACT(EPOCH FROM now()) AS bigint)+600 WHERE lease_id=1");
      HASetLeaseManager(nullptr);
      m_node = std::make_unique<HALeaseManager>(uuid::generate(), L"standby", ConnectToTestSchema, HALeaseTiming{1, 3, 1});
      HASetLeaseManager(m_node.get());
      ASSERT_TRUE(m_node->start());
      ASSERT_TRUE(WaitUntil([&] { return m_node->getState() == HALeaseState::STANDBY; }));
   }
   void TearDown() override
   {
      if (m_node == nullptr)
         return;
      m_node->stop();
      ExecuteSQL(L"UPDATE ha_lease SET expires_at=0 WHERE lease_id=1");
      HAApplierTest::TearDown();
   }
};
} // namespace

// The loop applies on its own every few seconds, at once when woken, and
// leaves when its stop test says so.
TEST_F(HAStandbyTest, TheLoopFollowsTheJournalUntilItIsStopped)
{
   HAJournalApplier applier(RecordBatch, TestClock);
   applier.start(0);
   std::atomic<bool> stop{false};
   std::thread loop([&] { HAApplierRun(applier, [&] { return stop.load(); }); });
   InsertRow(1);
   InsertRow(2);
   HAApplierWake();
   EXPECT_TRUE(WaitUntil([] { return HAChannelGetAppliedWatermark() == 2; }));
   stop = true;
   HAApplierWake();
   loop.join();
   EXPECT_EQ(TakeApplied(), (std::vector<int64_t>{1, 2}));
}

// Only a standby takes fed values; without a sink every value counts as
// discarded.
TEST_F(HAStandbyTest, FedValuesAreTakenOnlyByAStandby)
{
   OVCPMessage batch(CMD_HA_DCI_VALUES, 0, 5);
   batch.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(1));
   batch.setField(VID_LIST_BASE, static_cast<uint32_t>(7));
   batch.setField(VID_LIST_BASE + 1, static_cast<uint32_t>(8));
   batch.setField(VID_LIST_BASE + 2, static_cast<int64_t>(1000));
   batch.setField(VID_LIST_BASE + 5, static_cast<int16_t>(1));
   HADataFeedStatistics before, after;
   HAChannelGetDataFeedStatistics(&before);
   HADataFeedReceive(batch);
   HAChannelGetDataFeedStatistics(&after);
   EXPECT_EQ(after.valuesDiscarded, before.valuesDiscarded + 1);

   m_node->stop();
   HADataFeedReceive(batch);
   HAChannelGetDataFeedStatistics(&before);
   EXPECT_EQ(before.valuesDiscarded, after.valuesDiscarded) << "a node that is not a standby ignores the feed";
}
