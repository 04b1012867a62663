// The shared data tables idata and tdata as the server uses them, on the
// database the creation script makes and on one that ovdbmgr upgraded from
// 30.0 with the single-table layout: the writers' values are stored, a
// deleted node takes its history with it and leaves another's, the cleanup
// expires the target's own values only, and the reporting view shows the
// values of the objects the user may read.
#include "writer-fixture.h"

#include "loaded-objects.h"
#include "persist-test-object.h"
#include "reporting-link.h"
#include "seed-rows.h"
#include "upgrade-fixture.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-writer.h>
#include <ovtable.h>
#include <ovtime.h>

#include <memory>
#include <string>

namespace
{
constexpr int64_t DAY_MS = 86400000;

enum class Origin
{
   CreationScript,
   UpgradedFrom30
};

bool OnPostgres()
{
   return CurrentBackend() == Backend::PostgreSQL;
}

// A 30.0 database with the single tables, upgraded as an operator does:
// the background upgrades a step asks for are run, then the upgrade again.
std::unique_ptr<FreshDatabase> UpgradeFrom30(std::string *failure)
{
   auto db = std::make_unique<FreshDatabase>(OnPostgres() ? Engine::PostgreSQL : Engine::SQLite);
   UpgradeFixture fixture{30, 0, LevelsOfOlderMajors(30), {}, ""};
   fixture.singleTablePerfData = 1;
   *failure = BuildUpgradeFixture(*db, fixture);
   if (!failure->empty())
      return nullptr;
   ToolResult result = RunTool({"-c", db->config(), "upgrade"});
   if (result.output.find("Pending background upgrades") != std::string::npos)
   {
      ToolResult background = RunTool({"-c", db->config(), "background-upgrade"});
      result = (background.exitCode == 0) ? RunTool({"-c", db->config(), "upgrade"}) : background;
   }
   if (result.exitCode != 0)
   {
      *failure = result.output;
      return nullptr;
   }
   return db;
}

std::wstring Id(uint32_t id)
{
   return std::to_wstring(id);
}

class SingleTableLayoutTest : public testing::TestWithParam<Origin>
{
 protected:
   static void SetUpTestSuite()
   {
      std::string failure;
      s_upgraded = UpgradeFrom30(&failure).release();
      ASSERT_NE(s_upgraded, nullptr) << failure;
   }
   static void TearDownTestSuite()
   {
      delete s_upgraded;
      s_upgraded = nullptr;
   }

   void SetUp() override
   {
      ASSERT_NE(s_upgraded, nullptr);
      if (GetParam() == Origin::UpgradedFrom30)
         m_pool = std::make_unique<PoolOnOtherDatabase>(Wide(s_upgraded->name()));
      SetSingleTableLayout(true);
      m_now = GetCurrentTimeMs();
   }
   void TearDown() override
   {
      ClearTables({L"idata", L"tdata", L"items", L"dc_tables", L"dci_delete_list"});
      ResetObjectStore();
      SetSingleTableLayout(false);
      m_pool.reset();
   }

   std::shared_ptr<LoadedNode> node(const wchar_t *name, const wchar_t *address)
   {
      return Insert(std::make_shared<LoadedNode>(name, address));
   }

   // The item in the node and its row in the items table, as the syncer leaves them.
   uint32_t addItem(const std::shared_ptr<LoadedNode> &owner, const wchar_t *retentionDays)
   {
      uint32_t itemId = ++m_lastItemId;
      EXPECT_TRUE(owner->addDCObject(new DCItem(itemId, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_CUSTOM, retentionDays, owner, L"metric"),
                                     false, false));
      seedRow("items", itemId, owner->getId());
      return itemId;
   }

   std::shared_ptr<DCTable> addTable(const std::shared_ptr<LoadedNode> &owner, const wchar_t *retentionDays)
   {
      uint32_t itemId = ++m_lastItemId;
      EXPECT_TRUE(owner->addDCObject(new DCTable(itemId, L"FileSystems", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                 DCI_RETENTION_CUSTOM, retentionDays, owner, L"File systems"),
                                     false, false));
      seedRow("dc_tables", itemId, owner->getId());
      return std::static_pointer_cast<DCTable>(owner->getDCObjectById(itemId, 0));
   }

   // Through the real writer, which the caller runs.
   void queueValue(const NetObj &owner, uint32_t itemId, int64_t ageDays)
   {
      std::wstring text = Id(itemId);
      QueueIDataInsert(m_now - ageDays * DAY_MS, owner.getId(), itemId, text.c_str(), text.c_str(), 0, nullptr);
   }

   // Synchronously, as a table item stores what it collected.
   void storeTableValue(DCTable &table, int64_t ageDays)
   {
      auto value = std::make_shared<Table>();
      value->addColumn(L"disk", DCI_DATA_TYPE_STRING, nullptr, true);
      value->addRow();
      value->set(0, L"/");
      bool updateStatus = false;
      uint64_t failedBefore = DCTable::getFailedInsertCount();
      EXPECT_EQ(table.processNewValue(Timestamp::fromMilliseconds(m_now - ageDays * DAY_MS), value, &updateStatus, true), DCE_SUCCESS);
      EXPECT_EQ(DCTable::getFailedInsertCount(), failedBefore) << "table value of item " << table.getId() << " refused";
   }

   // Which of the candidate ages in days the item has a row at, in their order, joined by ",".
   std::wstring ages(const wchar_t *kind, uint32_t itemId, std::initializer_list<int64_t> candidates)
   {
      std::wstring result;
      for (int64_t days : candidates)
      {
         std::wstring at = std::to_wstring(m_now - days * DAY_MS);
         std::wstring where = std::wstring(kind) + L" WHERE item_id=" + Id(itemId) + L" AND " + kind + L"_timestamp=" + at;
         if (RowCount(where) > 0)
            result += (result.empty() ? L"" : L",") + std::to_wstring(days);
      }
      return result;
   }

   static FreshDatabase *s_upgraded;
   std::unique_ptr<PoolOnOtherDatabase> m_pool;
   int64_t m_now = 0;

 private:
   void seedRow(const char *table, uint32_t itemId, uint32_t nodeId)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(InsertSeedRow(hdb, OnPostgres(), table, {{"item_id", std::to_string(itemId)}, {"node_id", std::to_string(nodeId)}}));
      DBConnectionPoolReleaseConnection(hdb);
   }

   uint32_t m_lastItemId = 500;
};

FreshDatabase *SingleTableLayoutTest::s_upgraded = nullptr;

// Each test holds one run of the writers: its end empties idata.
TEST_P(SingleTableLayoutTest, TheWritersValuesAreStored)
{
   auto host = node(L"writer", L"10.8.1.1");
   uint32_t itemId = addItem(host, L"30");
   std::shared_ptr<DCTable> table = addTable(host, L"30");
   uint64_t refusedBefore = GetDBWriterRefusedRowCount();
   WriterRun run(true, {});
   QueueIDataInsert(m_now, host->getId(), itemId, L"raw", L"transformed", 0, nullptr);
   storeTableValue(*table, 0);
   run.finish();
   EXPECT_EQ(GetDBWriterRefusedRowCount(), refusedBefore);
   EXPECT_EQ(QueryValue((L"SELECT idata_value FROM idata WHERE item_id=" + Id(itemId)).c_str()), L"transformed");
   EXPECT_EQ(QueryValue((L"SELECT raw_value FROM idata WHERE item_id=" + Id(itemId)).c_str()), L"raw");
   EXPECT_EQ(ages(L"tdata", table->getId(), {0}), L"0");
}

// The owner deletes the rows of its items in the node's own transaction,
// long before the writer reaches the deletion queued behind the values: the
// writer is held until both are queued. An item deleted before leaves its
// values to the cleanup, which the node's deletion does in its place.
TEST_P(SingleTableLayoutTest, ADeletedNodeTakesItsHistoryAndLeavesAnothers)
{
   auto deleted = node(L"deleted", L"10.8.2.1");
   auto kept = node(L"kept", L"10.8.2.2");
   uint32_t deletedItem = addItem(deleted, L"30"), keptItem = addItem(kept, L"30");
   // As an item deleted before is left: gone from the node and from items, its values still stored.
   const uint32_t removedBefore = 499;
   deleted->scheduleItemDataCleanup(removedBefore);
   std::shared_ptr<DCTable> deletedTable = addTable(deleted, L"30"), keptTable = addTable(kept, L"30");
   WriterRun run(true, {});
   for (uint32_t itemId : {deletedItem, removedBefore})
      queueValue(*deleted, itemId, 1);
   queueValue(*kept, keptItem, 1);
   storeTableValue(*deletedTable, 1);
   storeTableValue(*keptTable, 1);
   ASSERT_TRUE(WaitUntil([&] { return RowCount(L"idata WHERE item_id=" + Id(removedBefore)) == 1; }, 60000));

   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   queueValue(*kept, keptItem, 0);
   ASSERT_TRUE(DeleteInTransaction(*deleted));
   UnlockDBWriterForHousekeeper();
   EXPECT_TRUE(WaitUntil([] { return GetIDataWriterQueueSize() == 0 && GetDBWriterSQLQueueSize() == 0; }, 60000));
   run.finish();

   EXPECT_EQ(RowCount(L"idata WHERE item_id IN (" + Id(deletedItem) + L"," + Id(removedBefore) + L")"), 0);
   EXPECT_EQ(RowCount(L"tdata WHERE item_id=" + Id(deletedTable->getId())), 0);
   EXPECT_EQ(ages(L"idata", keptItem, {1, 0}), L"1,0");
   EXPECT_EQ(ages(L"tdata", keptTable->getId(), {1}), L"1");
}

struct CleanupCase
{
   const char *name;
   const wchar_t *firstRetention, *secondRetention;
   const wchar_t *firstAges, *secondAges;
};

// The other node's values are all past the target's retention: a cutoff
// that is not held to the target's items takes them too.
TEST_P(SingleTableLayoutTest, TheCleanupExpiresTheTargetsValuesOnly)
{
   const CleanupCase cases[] = {
       {"one retention", L"30", L"30", L"1", L"1"},
       {"two retentions", L"30", L"90", L"1", L"40,1"},
   };
   for (const CleanupCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto target = node(L"target", L"10.8.3.1");
      auto other = node(L"other", L"10.8.3.2");
      uint32_t first = addItem(target, c.firstRetention), second = addItem(target, c.secondRetention);
      uint32_t othersItem = addItem(other, L"1000");
      std::shared_ptr<DCTable> table = addTable(target, L"30"), othersTable = addTable(other, L"1000");
      WriterRun run(true, {});
      for (int64_t days : {100, 40, 1})
      {
         for (uint32_t itemId : {first, second, othersItem})
            queueValue((itemId == othersItem) ? *other : *target, itemId, days);
         storeTableValue(*table, days);
         storeTableValue(*othersTable, days);
      }
      run.finish();

      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      target->cleanDCIData(hdb, [] { return true; });
      DBConnectionPoolReleaseConnection(hdb);

      EXPECT_EQ(ages(L"idata", first, {100, 40, 1}), c.firstAges);
      EXPECT_EQ(ages(L"idata", second, {100, 40, 1}), c.secondAges);
      EXPECT_EQ(ages(L"tdata", table->getId(), {100, 40, 1}), L"1");
      EXPECT_EQ(ages(L"idata", othersItem, {100, 40, 1}), L"100,40,1");
      EXPECT_EQ(ages(L"tdata", othersTable->getId(), {100, 40, 1}), L"100,40,1");
      ClearTables({L"tdata", L"items", L"dc_tables"});
      ResetObjectStore();
   }
}

TEST_P(SingleTableLayoutTest, TheReportingViewShowsTheValuesOfTheObjectsTheUserMayRead)
{
   const uint32_t reader = 0x4000;
   auto seen = node(L"seen", L"10.8.4.1");
   auto hidden = node(L"hidden", L"10.8.4.2");
   seen->setUserAccess(reader, ACCESS_READ);
   uint32_t seenItem = addItem(seen, L"30"), hiddenItem = addItem(hidden, L"30");
   WriterRun run(true, {});
   for (int64_t days : {2, 1})
   {
      queueValue(*seen, seenItem, days);
      queueValue(*hidden, hiddenItem, days);
   }
   run.finish();

   wchar_t view[64];
   ASSERT_TRUE(PrepareDataView(reader, view));
   std::wstring from = L"SELECT count(*) FROM " + std::wstring(view);
   EXPECT_EQ(QueryValue(from.c_str()), L"2");
   EXPECT_EQ(QueryValue((from + L" WHERE item_id=" + Id(seenItem) + L" AND idata_value='" + Id(seenItem) + L"'").c_str()), L"2");
   DropDataView(view);
}

std::string OriginName(const testing::TestParamInfo<Origin> &info)
{
   return (info.param == Origin::CreationScript) ? "CreationScript" : "UpgradedFrom30";
}

INSTANTIATE_TEST_SUITE_P(Databases, SingleTableLayoutTest, testing::Values(Origin::CreationScript, Origin::UpgradedFrom30), OriginName);
} // namespace
