// Deleting a data collection target while values for it and for another
// target are queued: the other target keeps every value, the deleted one's
// tables or rows go once its queued values are written, its later values
// are discarded, and no row is refused on the way. Deletion also removes
// the target's own rows and the tables it found at load, except on
// TimescaleDB in the storage-class layout, where it queues nothing.
#include "writer-fixture.h"

#include "loaded-objects.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-table.h>
#include <ovsrvbufferconsole.h>

#include <chrono>
#include <thread>

namespace
{
const int64_t FIRST_SAMPLE_MS = 4102444800000;

std::wstring IdText(const NetObj &object)
{
   return std::to_wstring(object.getId());
}

bool TableExists(const std::wstring &table)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool exists = DBIsTableExist(hdb, table.c_str()) == 1;
   DBConnectionPoolReleaseConnection(hdb);
   return exists;
}

void QueueValuesOfBoth(const NetObj &a, const NetObj &b, int first, int count)
{
   for (int i = first; i < first + count; i++)
   {
      std::wstring text = std::to_wstring(i);
      for (const NetObj *target : {&a, &b})
         QueueIDataInsert(FIRST_SAMPLE_MS + i, target->getId(), target->getId() * 10, text.c_str(), text.c_str(), 0, nullptr);
   }
}

// Until the writers have nothing left of the deletion; waits on the
// database, never judges its speed.
bool WaitUntil(const std::function<bool()> &done)
{
   for (int i = 0; i < 1200 && !done(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   return done();
}

class TargetDeleteTest : public testing::Test
{
 protected:
   void TearDown() override
   {
      for (const std::wstring &table : m_tablesLeft)
         if (TableExists(table))
            ExecuteSQL((L"DROP TABLE " + table).c_str());
      ExecuteSQL(L"DELETE FROM dc_targets");
      ExecuteSQL(L"DELETE FROM dci_delete_list");
      ResetObjectStore();
   }

   // Inserted after the writers start, so that the layout decides whether
   // the node gets per-object tables. Its item is ten times its id, its
   // table item one more.
   std::shared_ptr<LoadedNode> insertNode(const wchar_t *name, const wchar_t *address)
   {
      auto node = Insert(std::make_shared<LoadedNode>(name, address));
      uint32_t itemId = node->getId() * 10;
      EXPECT_TRUE(node->addDCObject(new DCItem(itemId, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_DEFAULT, nullptr, node, L"metric"),
                                     false, false));
      EXPECT_TRUE(node->addDCObject(new DCTable(itemId + 1, L"FileSystems", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                 DCI_RETENTION_DEFAULT, nullptr, node, L"File systems"),
                                     false, false));
      m_tablesLeft.push_back(L"idata_" + IdText(*node));
      m_tablesLeft.push_back(L"tdata_" + IdText(*node));
      return node;
   }

   std::wstring valueTable(const NetObj &node, bool singleTable) const
   {
      return singleTable ? L"idata WHERE item_id=" + std::to_wstring(node.getId() * 10) : L"idata_" + IdText(node);
   }

   std::vector<std::wstring> m_tablesLeft;
};

struct MidStreamCase
{
   const char *name;
   bool singleTable;
   Variables variables;
   // The writer waits at the housekeeper interlock while values and the
   // deletion are queued; then exactly the values queued after the deletion
   // are discarded (with one preparation thread, which keeps queue order).
   bool holdWriter;
};

TEST_F(TargetDeleteTest, ATargetDeletedMidStreamCostsNoOtherTargetAValue)
{
   const MidStreamCase cases[] = {
       {"per-object, three queues", false, {{L"DBWriter.DataQueues", L"3"}}, true},
       {"single table", true, {}, true},
       {"single table, three preparation threads", true, {{L"DBWriter.BackgroundWorkers", L"3"}}, false},
       {"single table, parallel blocks", true, {{L"DBWriter.InsertParallelismDegree", L"3"}}, false},
   };
   const int before = 5000, after = 5000;
   for (const MidStreamCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      uint64_t refusedBefore = GetDBWriterRefusedRowCount(), discardedBefore = GetDBWriterDiscardedValueCount();
      WriterRun run(c.singleTable, c.variables);
      auto a = insertNode(L"deleted", L"10.8.0.1");
      auto b = insertNode(L"kept", L"10.8.0.2");
      if (c.holdWriter)
      {
         SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
         LockDBWriterForHousekeeper();
      }
      QueueValuesOfBoth(*a, *b, 0, before);
      ASSERT_TRUE(DeleteInTransaction(*a));
      QueueValuesOfBoth(*a, *b, before, after);
      UnlockDBWriterForHousekeeper();

      std::wstring deletedValues = valueTable(*a, c.singleTable);
      EXPECT_TRUE(WaitUntil([&] {
         return GetIDataWriterQueueSize() == 0 && GetDBWriterSQLQueueSize() == 0 &&
                (c.singleTable ? RowCount(deletedValues) == 0 : !TableExists(L"idata_" + IdText(*a)));
      }));
      run.finish();
      EXPECT_EQ(RowCount(valueTable(*b, c.singleTable)), before + after);
      EXPECT_TRUE(c.singleTable || !TableExists(L"tdata_" + IdText(*a)));
      EXPECT_EQ(GetDBWriterRefusedRowCount() - refusedBefore, 0u);
      if (c.holdWriter)
      {
         EXPECT_EQ(GetDBWriterDiscardedValueCount() - discardedBefore, static_cast<uint64_t>(after));
      }
      ClearServerFlag(AF_DBWRITER_HK_INTERLOCK);
   }
}

// CLEAR DBWRITER DataQueue drops the values but not a deletion waiting
// behind them.
TEST_F(TargetDeleteTest, AClearedDataQueueStillDropsTheDeletedTargetsTables)
{
   WriterRun run(false, {});
   auto a = insertNode(L"deleted", L"10.8.0.1");
   auto b = insertNode(L"kept", L"10.8.0.2");
   SetServerFlag(AF_DBWRITER_HK_INTERLOCK);
   LockDBWriterForHousekeeper();
   QueueValuesOfBoth(*a, *b, 0, 3000);
   ASSERT_TRUE(DeleteInTransaction(*a));
   StringBufferConsole console;
   ClearDBWriterData(&console, L"DataQueue");
   UnlockDBWriterForHousekeeper();
   run.finish();
   EXPECT_FALSE(TableExists(L"idata_" + IdText(*a)));
   EXPECT_TRUE(TableExists(L"idata_" + IdText(*b)));
}

struct RemovalCase
{
   const char *name;
   bool singleTable;
   int syntax;
   bool removesData;
};

// Rows of the target and the optional tables its runtime flags name go;
// the other target's stay.
TEST_F(TargetDeleteTest, DeletionRemovesTheTargetsRowsAndTheTablesItFoundAtLoad)
{
   const RemovalCase cases[] = {
       {"per-object", false, g_dbSyntax, true},
       {"single table", true, g_dbSyntax, true},
       {"TimescaleDB storage classes", true, DB_SYNTAX_TSDB, false},
   };
   const int realSyntax = g_dbSyntax;
   for (const RemovalCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      WriterRun run(c.singleTable, {});
      auto a = insertNode(L"deleted", L"10.8.0.1");
      auto b = insertNode(L"kept", L"10.8.0.2");
      for (const NetObj *target : {a.get(), b.get()})
      {
         ExecuteSQL(
             (L"INSERT INTO dc_targets (id,geolocation_ctrl_mode,geo_areas,web_service_proxy) VALUES (" + IdText(*target) + L",0,'',0)")
                 .c_str());
         ExecuteSQL((L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (" + IdText(*target) + L",1,'i')").c_str());
         ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(target->getId() * 10) +
                     L",1,'1','1')")
                        .c_str());
      }
      std::wstring v5 = L"idata_v5_" + IdText(*a), hourly = L"idata_1h_" + IdText(*a);
      ExecuteSQL((L"CREATE TABLE " + v5 + L" (item_id integer not null,idata_timestamp integer not null)").c_str());
      ExecuteSQL(AggregateTableStatement(realSyntax, true, a->getId()).cstr());
      m_tablesLeft.insert(m_tablesLeft.end(), {v5, hourly});
      a->setRuntimeFlags(ODF_HAS_IDATA_V5_TABLE | ODF_HAS_IDATA_1H_TABLE);

      LogCapture log;
      g_dbSyntax = c.syntax;
      bool deleted = DeleteInTransaction(*a);
      g_dbSyntax = realSyntax;
      ASSERT_TRUE(deleted);
      run.finish();

      EXPECT_EQ(RowCount(L"dc_targets WHERE id=" + IdText(*a)), 0);
      EXPECT_EQ(RowCount(L"dci_delete_list WHERE node_id=" + IdText(*a)), 0);
      EXPECT_EQ(RowCount(L"dc_targets WHERE id=" + IdText(*b)) + RowCount(L"dci_delete_list WHERE node_id=" + IdText(*b)), 2);
      EXPECT_EQ(TableExists(v5), !c.removesData);
      EXPECT_EQ(TableExists(hourly), !c.removesData);
      EXPECT_EQ(RowCount(valueTable(*a, true)), (c.removesData && c.singleTable) ? 0 : 1);
      EXPECT_EQ(RowCount(valueTable(*b, true)), 1);
      // Two for the values, two for the tables found at load.
      EXPECT_EQ(log.count(L"SQL request queued"), c.removesData ? 4u : 0u) << log.dump();
   }
}
} // namespace
