// The housekeeper's pass over a target's collected values on a database
// made by the creation script: rows past their item's retention go, by
// groups of equal retention; the rows of a deleted item go and the item
// leaves the stored delete list, unless the delete fails; an empty
// old-layout table is dropped.
#include "core-db-environment.h"
#include "dc-test-fixture.h"
#include "log-capture.h"
#include "objects/tests/persist-test-object.h"
#include "refused-writes.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-datacoll-target.h>
#include <ovtime.h>

#include <functional>
#include <string>

namespace
{
// Stores rows of known age in a node's own value table, runs the cleanup and reads back which ages
// are left. The list of deleted items lives in the target's memory and reaches dci_delete_list
// through a save, so the tests look at both sides of that step. The fixture works with separate
// tables per object, which is why it turns the single table flag off before creating them and on
// again at the end. Ages are counted in days of 86400000 milliseconds, the unit of the stored
// timestamps.
constexpr int64_t DAY_MS = 86400000;

// Rows of deleteListRows with every type marked "x".
std::wstring Marked(std::wstring rows)
{
   // Each space is followed by exactly one type letter, so "77 i,78 t" becomes "77 x,78 x". An
   // empty list stays empty.
   for (size_t at = rows.find(L' '); at != std::wstring::npos; at = rows.find(L' ', at + 1))
      rows[at + 1] = L'x';
   return rows;
}

// Opens up the runtime flag for an old-layout table, so that a test can claim such a table without
// going through a load.
class CleanupNode : public Node
{
 public:
   CleanupNode() : Node(L"archive", Address(L"10.8.0.1"), 0) {}
   void noteOldItemTable() { m_runtimeFlags |= ODF_HAS_IDATA_V5_TABLE; }
};

class CleanupTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // The node comes first because its identifier is part of the table names and of the queries
      // below.
      node = Insert(std::make_shared<CleanupNode>());
      id = std::to_wstring(node->getId());
      CreateObjectDataTables(node->getId());
      // Items 1 and 2 keep 30 days, item 3 90 days, item 4 nothing.
      addItem(1, DCI_RETENTION_CUSTOM, L"30");
      addItem(2, DCI_RETENTION_CUSTOM, L"30");
      addItem(3, DCI_RETENTION_CUSTOM, L"90");
      addItem(4, DCI_RETENTION_NONE, nullptr);
   }
   void TearDown() override
   {
      PooledConnection hdb;
      // The old-layout table exists in one test only. The results are ignored, so dropping a table
      // that isn't there fails no test.
      for (const wchar_t *table : {L"idata_", L"tdata_", L"idata_v5_"})
         DBQuery(hdb, (L"DROP TABLE " + std::wstring(table) + id).c_str());
      ExecuteSQL(L"DELETE FROM dci_delete_list");
      ResetObjectStore();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   // ASSERT_TRUE needs a void function and leaves only this one; SetUp goes on after a failure
   // here.
   void addItem(uint32_t itemId, int retentionType, const wchar_t *retention)
   {
      ASSERT_TRUE(node->addDCObject(new DCItem(itemId, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                                retentionType, retention, node, L"metric"),
                                     false, false));
   }

   void storeAged(uint32_t itemId, int days)
   {
      // DAY_MS is 64 bits wide, which the product needs: 40 days are 3456000000 milliseconds, more
      // than a signed 32-bit number holds.
      std::wstring at = std::to_wstring(GetCurrentTimeMs() - days * DAY_MS);
      ExecuteSQL((L"INSERT INTO idata_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(itemId) + L"," + at +
                  L",'1','1')")
                     .c_str());
   }

   // Ages in days of the item's rows, youngest first, joined by ",".
   std::wstring ages(uint32_t itemId)
   {
      std::wstring result;
      int64_t now = GetCurrentTimeMs();
      // Only these four ages are looked for, the same ones the test stores; a row of another age
      // would go unnoticed.
      for (int days : {1, 20, 40, 100})
      {
         // The clock has moved on since the row was stored, so a minute either way is accepted.
         std::wstring at = std::to_wstring(now - days * DAY_MS);
         std::wstring where = L" WHERE item_id=" + std::to_wstring(itemId) + L" AND idata_timestamp BETWEEN " + at + L"-60000 AND " + at + L"+60000";
         if (QueryValue((L"SELECT count(*) FROM idata_" + id + where).c_str()) != L"0")
            result += (result.empty() ? L"" : L",") + std::to_wstring(days);
      }
      return result;
   }

   std::wstring storedDeleteList()
   {
      PooledConnection hdb;
      // The list in memory is written first, so the count reflects what the target remembers now,
      // not what an earlier save left behind.
      EXPECT_TRUE(node->saveDCIListForCleanup(hdb));
      return QueryValue((L"SELECT count(*) FROM dci_delete_list WHERE node_id=" + id).c_str());
   }

   // The target's rows of dci_delete_list as "identifier type" pairs in
   // identifier order, joined by ",".
   std::wstring deleteListRows()
   {
      PooledConnection hdb;
      // Nothing is saved here, unlike in storedDeleteList, so the result shows exactly what the
      // last save left.
      db_result_t *result = DBSelect(hdb, (L"SELECT dci_id,type FROM dci_delete_list WHERE node_id=" + id + L" ORDER BY dci_id").c_str());
      std::wstring rows;
      for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
      {
         // Room for the one type letter and the terminator.
         wchar_t type[2];
         rows += (rows.empty() ? L"" : L",") + std::to_wstring(DBGetFieldUInt32(result, row, 0)) + L" " + DBGetField(result, row, 1, type, 2);
      }
      if (result != nullptr)
         DBFreeResult(result);
      return rows;
   }

   bool saveNode()
   {
      // Only data collection is marked as changed. Whether the delete list is rewritten is then up
      // to the target's own record of changes to it.
      node->setModified(CHANGE_DATA_COLLECTION, false);
      return SaveInTransaction(*node);
   }

   std::shared_ptr<CleanupNode> node;
   std::wstring id;
   // Handed to ClearCollectedData and left false, so no test covers a pass that is interrupted.
   std::atomic<bool> shutdown{false};
};
} // namespace

TEST_F(CleanupTest, RowsPastRetentionAndOfDeletedItemsGo)
{
   // Item 77 is never added to the node: it has rows, but counts only as a deleted item once it is
   // scheduled below.
   for (uint32_t item : {1u, 2u, 3u, 4u, 77u})
      for (int days : {1, 20, 40, 100})
         storeAged(item, days);
   node->scheduleItemDataCleanup(77);
   EXPECT_EQ(storedDeleteList(), L"1");

   PooledConnection hdb;
   ClearCollectedData(hdb, [] { return true; }, shutdown);
   // With 30 days to keep, the rows of 40 and 100 days go; with 90 days, as for item 3, only the
   // one of 100 goes.
   EXPECT_EQ(ages(1), L"1,20");
   EXPECT_EQ(ages(2), L"1,20");
   EXPECT_EQ(ages(3), L"1,20,40");
   EXPECT_EQ(ages(4), L"1,20,40,100") << "an item that keeps no values has no retention to apply";
   EXPECT_EQ(ages(77), L"");
   EXPECT_EQ(storedDeleteList(), L"0");
}

// The stored rows are marked behind the target's back: a save that rewrites
// them drops the mark.
TEST_F(CleanupTest, TheStoredDeleteListIsRewrittenOnlyOnceItChanged)
{
   node->scheduleItemDataCleanup(77);
   ASSERT_TRUE(saveNode());
   EXPECT_EQ(deleteListRows(), L"77 i");
   // The letter x is not one the target writes in these tests, so finding it after a save means
   // that the row was left alone.
   const std::wstring mark = L"UPDATE dci_delete_list SET type='x' WHERE node_id=" + id;
   ExecuteSQL(mark.c_str());
   ASSERT_TRUE(saveNode());
   EXPECT_EQ(deleteListRows(), L"77 x") << "nothing changed since the committed save";

   // The changes run in this order on one node and build on each other: the list grows from 77 to
   // 78 and 79, and the last change empties it.
   struct Change
   {
      const char *way;
      std::function<void()> change;
      std::wstring expected;
   } changes[] = {
       {"an item noted", [this] { node->scheduleItemDataCleanup(78); }, L"77 i,78 i"},
       {"a table item noted", [this] { node->scheduleTableDataCleanup(79); }, L"77 i,78 i,79 t"},
       {"a cleanup pass forgetting them",
        [this]
        {
           PooledConnection hdb;
           node->cleanDCIData(hdb, [] { return true; });
        },
        L""},
   };
   for (const Change &c : changes)
   {
      // The target knows nothing of item 90, so a rewrite of the list removes this row. Were it
      // skipped, "90 x" would show up in the comparison, even where the expected list is empty.
      ExecuteSQL((L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (" + id + L",90,'x')").c_str());
      c.change();
      ASSERT_TRUE(saveNode()) << c.way;
      EXPECT_EQ(deleteListRows(), c.expected) << c.way;
      // The second save follows without a change in between, so the marks have to survive it.
      ExecuteSQL(mark.c_str());
      ASSERT_TRUE(saveNode()) << c.way;
      EXPECT_EQ(deleteListRows(), Marked(c.expected)) << c.way << ": rewritten unchanged";
   }
}

TEST_F(CleanupTest, ADeleteListOfASaveRolledBackIsWrittenByTheNextOne)
{
   // A committed save first, so that the two items noted next are the only change still to be
   // written.
   ASSERT_TRUE(saveNode());
   node->scheduleItemDataCleanup(77);
   node->scheduleItemDataCleanup(78);
   {
      // The refusal lasts until the end of this block; the save after it goes through.
      RefusedValue refused(L"dci_delete_list", L"dci_id", L"78");
      EXPECT_FALSE(saveNode());
   }
   // Item 77 was not refused itself, but it shares the transaction with 78 and is rolled back with
   // it.
   EXPECT_EQ(deleteListRows(), L"");
   // Nothing new was noted since the failure, so the target must still regard its list as
   // unwritten.
   ASSERT_TRUE(saveNode());
   EXPECT_EQ(deleteListRows(), L"77 i,78 i");
}

TEST_F(CleanupTest, AFailedDeleteKeepsTheDeletedItems)
{
   node->scheduleItemDataCleanup(77);
   // Without its value table the delete for item 77 fails, and the item has to stay on the list
   // for a later pass.
   ExecuteSQL((L"DROP TABLE idata_" + id).c_str());
   PooledConnection hdb;
   node->cleanDCIData(hdb, [] { return true; });
   EXPECT_EQ(storedDeleteList(), L"1");
   CreateObjectDataTables(node->getId());
}

TEST_F(CleanupTest, ScheduledTwiceIsKeptOnce)
{
   // The capture has to start before the calls. The first one adds the item silently and the
   // second logs the message, hence a count of one.
   LogCapture log;
   node->scheduleTableDataCleanup(9);
   node->scheduleTableDataCleanup(9);
   EXPECT_EQ(log.count(L"Internal structure inconsistency - attempt to add table DCI [9] to delete list for object archive [" + id +
                       L"] but it is already added"),
             1u);
   EXPECT_EQ(storedDeleteList(), L"1");
}

TEST_F(CleanupTest, EmptyOldTableIsDropped)
{
   ExecuteSQL((L"CREATE TABLE idata_v5_" + id + L" (item_id integer not null,idata_timestamp integer not null,idata_value varchar(255))").c_str());
   // The table was created directly in the database, so the node has to be told about it; the pass
   // is expected to clear the flag again once the table is gone.
   node->noteOldItemTable();
   LogCapture log;
   PooledConnection hdb;
   node->cleanDCIData(hdb, [] { return true; });
   EXPECT_FALSE(node->hasV5DataTable());
   // Zero stands for a table that is absent, so this checks the database itself and not only the
   // node's flag.
   EXPECT_EQ(DBIsTableExist(hdb, (L"idata_v5_" + id).c_str()), 0);
   EXPECT_TRUE(log.contains(L"dropped v5 data table idata_v5_" + id + L" (table already empty)")) << log.dump();
}
