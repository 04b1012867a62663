// Stored values rewritten from their raw values by a copy of an item with a
// delta transformation: in the per-object table (over more rows than one
// read batch), in the single table, and beside a target's older-layout
// table whose rows take their place in the sequence but stay unwritten;
// the live item's cache shows the new values; an empty history ends at
// once, a missing table fails and refused values are not written; a row
// the database refuses fails the run with no row rewritten; a
// client's request runs it as a background task; an item the
// transformation makes does not hold the run up; each database reads its
// batches and writes its rows with its own statements.
#include "value-recalculation-sql.h"
#include "writer-fixture.h"

#include "log-capture.h"
#include "lookup-tree.h"
#include "refused-writes.h"
#include "wait-until.h"

#include <ovbgtask.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-datacoll.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-server.h>
#include <ovcore-sessions.h>
#include <ovthreadpool.h>

#include <memory>

namespace
{
const int64_t BASE_MS = 4102444800000;
const uint32_t ITEM_ID = 700;

std::wstring Number(long long n)
{
   return std::to_wstring(n);
}

class RecalcNode : public Node
{
 public:
   RecalcNode() : Node(L"host", Address(L"10.9.4.1"), 0) {}
   void setRuntimeFlags(uint32_t flags) { m_runtimeFlags = flags; }
};

class RecalculationTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      node = Insert(std::make_shared<RecalcNode>());
      auto created = new DCItem(ITEM_ID, L"Bytes", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                nullptr, node);
      created->setDeltaCalculation(DCM_SIMPLE);
      auto threshold = new Threshold(created);
      threshold->setFunction(F_AVERAGE, OP_GT, L"10");
      threshold->setSampleCounts(3, 1);
      created->addThreshold(threshold);
      ASSERT_TRUE(node->addDCObject(created, false, false));
      live = std::static_pointer_cast<DCItem>(node->getDCObjectById(ITEM_ID, 0));
   }
   void TearDown() override
   {
      live.reset();
      ResetObjectStore();
   }

   // Rows first .. first + count - 1, a minute apart, raw value three times
   // the row number, stored value "old".
   void store(const std::wstring &table, int first, int count, bool v5 = false)
   {
      std::wstring timestamp = v5 ? Number(BASE_MS / 1000) + L"+i*60" : Number(BASE_MS) + L"+i*60000";
      ExecuteSQL((L"INSERT INTO " + table + L" (item_id,idata_timestamp,idata_value,raw_value) WITH RECURSIVE n(i) AS (SELECT " +
                  Number(first) + L" UNION ALL SELECT i+1 FROM n WHERE i<" + Number(first + count - 1) + L") SELECT " + Number(ITEM_ID) + L"," +
                  timestamp + L",'old',CAST(3*i AS varchar(20)) FROM n")
                     .c_str());
   }

   // Recalculates on a private copy of the live item, as a client's request does.
   bool recalculate(BackgroundTask *task)
   {
      std::unique_ptr<DCItem> copy(static_cast<DCItem *>(live->clone()));
      return RecalculateDCIValues(node.get(), copy.get(), task);
   }

   std::wstring objectTable() const { return L"idata_" + Number(node->getId()); }

   std::shared_ptr<RecalcNode> node;
   std::shared_ptr<DCItem> live;
   BackgroundTask task{1, [](BackgroundTask *) { return true; }, L"Recalculate", 0};
};

std::vector<std::wstring> CachedTexts(const DCItem &item)
{
   std::vector<std::wstring> texts;
   for (const ItemValue &value : item.getCachedValues())
      texts.push_back(value.isPlaceholder() ? L"-" : value.getString());
   return texts;
}
} // namespace

TEST_F(RecalculationTest, StoredValuesAreRewrittenFromTheirRawValuesInEveryLayout)
{
   struct Case
   {
      const char *label;
      bool singleTable;
      int rows;
   } cases[] = {{"per-object table over three read batches", false, 2500}, {"single table", true, 40}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      WriterRun run(c.singleTable, {}, c.singleTable ? std::vector<uint32_t>{} : std::vector<uint32_t>{node->getId()});
      run.finish();
      std::wstring table = c.singleTable ? L"idata" : objectTable();
      store(table, 0, c.rows);
      BackgroundTask runTask(2, [](BackgroundTask *) { return true; }, L"Recalculate", 0);

      ASSERT_TRUE(recalculate(&runTask));
      EXPECT_EQ(runTask.getProgress(), 100);
      std::wstring rows = table + L" WHERE item_id=" + Number(ITEM_ID);
      EXPECT_EQ(RowCount(rows + L" AND idata_value='3'"), c.rows - 1);
      EXPECT_EQ(RowCount(rows + L" AND idata_value='0' AND idata_timestamp=" + Number(BASE_MS)), 1);
      EXPECT_EQ(CachedTexts(*live), (std::vector<std::wstring>{L"3", L"3", L"3"}));
   }
}

// The first current row's delta is taken against the last older-layout row.
TEST_F(RecalculationTest, OlderLayoutRowsPrecedeButStayAsTheyWere)
{
   WriterRun run(false, {}, {node->getId()});
   run.finish();
   std::wstring v5Table = L"idata_v5_" + Number(node->getId());
   ExecuteSQL((L"CREATE TABLE " + v5Table +
               L" (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255),raw_value varchar(255))")
                  .c_str());
   store(v5Table, 0, 2, true);
   store(objectTable(), 2, 2);
   node->setRuntimeFlags(ODF_HAS_IDATA_V5_TABLE);

   ASSERT_TRUE(recalculate(&task));
   EXPECT_EQ(RowCount(objectTable() + L" WHERE idata_value='3'"), 2);
   EXPECT_EQ(RowCount(v5Table + L" WHERE idata_value='old'"), 2);
   ExecuteSQL((L"DROP TABLE " + v5Table).c_str());
}

TEST_F(RecalculationTest, AnEmptyHistoryEndsAtOnceAndAMissingTableFails)
{
   {
      WriterRun run(false, {}, {node->getId()});
      run.finish();
      ASSERT_TRUE(recalculate(&task));
      EXPECT_EQ(task.getProgress(), 100);
   }
   BackgroundTask failing(3, [](BackgroundTask *) { return true; }, L"Recalculate", 0);
   WriterRun run(false, {});
   run.finish();
   EXPECT_FALSE(recalculate(&failing));
   EXPECT_EQ(failing.getProgress(), 0);
}

// A script that does not compile refuses every value: nothing is written.
TEST_F(RecalculationTest, RefusedValuesKeepWhatIsStored)
{
   WriterRun run(false, {}, {node->getId()});
   run.finish();
   store(objectTable(), 0, 5);
   live->setTransformationScript(L"return $1 +");
   ASSERT_TRUE(recalculate(&task));
   EXPECT_EQ(RowCount(objectTable() + L" WHERE idata_value='old'"), 5);
}

// The run's transaction holds the database while the transformation runs:
// an item the script makes there needs a new block of ids, whose mark
// commits on a connection of its own on PostgreSQL. SQLite commits one
// write transaction at a time, and the run holds it: the item is refused
// at once rather than after the run waited for itself, and every value is
// still rewritten.
TEST_F(RecalculationTest, AnItemMadeByTheTransformationDoesNotHoldUpTheRun)
{
   WriterRun run(false, {}, {node->getId()});
   run.finish();
   store(objectTable(), 0, 3);
   ASSERT_TRUE(InitIdTable()) << "ids from a new block, each behind a stored mark";
   live->setTransformationScript(L"$node->createDCI('PUSH', 'made', 'Made', 'int32'); return $1;");
   LogCapture log;
   ASSERT_TRUE(recalculate(&task));
   EXPECT_EQ(RowCount(objectTable() + L" WHERE idata_value='3'"), 2);
   size_t made = node->getDCObjectsByFilter([](DCObject *item) { return item->getName().equals(L"made"); }, 0).size();
   if (CurrentBackend() == Backend::SQLite)
   {
      EXPECT_EQ(made, 0u);
      EXPECT_EQ(log.count(L"this thread already holds a write transaction of the database"), 3u) << log.dump();
   }
   else
   {
      EXPECT_EQ(made, 3u);
   }
}

// The refused row is read in the second batch, after a thousand rows that
// were rewritten already.
TEST_F(RecalculationTest, AFailedRunLeavesTheHistoryAsItWasAndReloadsTheCache)
{
   WriterRun run(false, {}, {node->getId()});
   run.finish();
   store(objectTable(), 0, 2500);
   ExecuteSQL((L"UPDATE " + objectTable() + L" SET raw_value='9999' WHERE idata_timestamp=" + Number(BASE_MS + 1500 * 60000)).c_str());
   {
      RefusedValue refused(objectTable(), L"idata_value", L"'5502'");
      EXPECT_FALSE(recalculate(&task)) << "the delta of 4497 to 9999 cannot be written";
   }
   EXPECT_EQ(RowCount(objectTable() + L" WHERE idata_value='old'"), 2500);
   EXPECT_EQ(CachedTexts(*live), (std::vector<std::wstring>{L"old", L"old", L"old"}));
}

TEST_F(RecalculationTest, AClientsRequestRunsAsABackgroundTaskOnACopy)
{
   WriterRun run(false, {}, {node->getId()});
   run.finish();
   store(objectTable(), 0, 5);
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   EXPECT_EQ(StartDCIRecalculation(node, ITEM_ID + 1, 0), nullptr);
   std::shared_ptr<BackgroundTask> started = StartDCIRecalculation(node, ITEM_ID, 0);
   ASSERT_NE(started, nullptr);
   EXPECT_TRUE(WaitUntil([&started] { return started->isFinished(); }, 60000));
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;

   EXPECT_EQ(started->getState(), BackgroundTaskState::COMPLETED);
   EXPECT_EQ(std::wstring(started->getDescription().cstr()), L"Recalculate values for DCI \"Bytes\" on host");
   EXPECT_EQ(RowCount(objectTable() + L" WHERE idata_value='3'"), 4);
}

TEST_F(RecalculationTest, EveryDatabaseReadsBatchesAndWritesRowsItsOwnWay)
{
   struct Case
   {
      const char *label;
      int syntax;
      bool singleTable;
      bool v5;
      const wchar_t *count;
      const wchar_t *read;
      const wchar_t *update;
   } cases[] = {
       {"TimescaleDB storage classes", DB_SYNTAX_TSDB, true, false,
        L"SELECT count(*) FROM idata_sc_default WHERE item_id=700 AND idata_timestamp>ms_to_timestamptz(?)",
        L"SELECT timestamptz_to_ms(idata_timestamp),raw_value FROM idata_sc_default WHERE item_id=700 AND "
        L"idata_timestamp>ms_to_timestamptz(?) ORDER BY idata_timestamp LIMIT 1000",
        L"UPDATE idata_sc_default SET idata_value=? WHERE item_id=? AND idata_timestamp=ms_to_timestamptz(?)"},
       {"MySQL beside the older table", DB_SYNTAX_MYSQL, false, true,
        L"SELECT count(*) FROM (SELECT idata_timestamp,raw_value FROM idata_# WHERE item_id=700 UNION ALL SELECT CAST(idata_timestamp AS "
        L"SIGNED)*1000,raw_value FROM idata_v5_# WHERE item_id=700) d WHERE idata_timestamp>?",
        L"SELECT idata_timestamp,raw_value FROM (SELECT idata_timestamp,raw_value FROM idata_# WHERE item_id=700 UNION ALL SELECT "
        L"CAST(idata_timestamp AS SIGNED)*1000,raw_value FROM idata_v5_# WHERE item_id=700) d WHERE idata_timestamp>? ORDER BY "
        L"idata_timestamp LIMIT 1000",
        L"UPDATE idata_# SET idata_value=? WHERE item_id=? AND idata_timestamp=?"},
       {"Oracle beside the older table", DB_SYNTAX_ORACLE, false, true,
        L"SELECT count(*) FROM (SELECT idata_timestamp,raw_value FROM idata_# WHERE item_id=700 UNION ALL SELECT idata_timestamp*1000,"
        L"raw_value FROM idata_v5_# WHERE item_id=700) WHERE idata_timestamp>?",
        L"SELECT * FROM (SELECT idata_timestamp,raw_value FROM (SELECT idata_timestamp,raw_value FROM idata_# WHERE item_id=700 UNION ALL "
        L"SELECT idata_timestamp*1000,raw_value FROM idata_v5_# WHERE item_id=700) WHERE idata_timestamp>? ORDER BY idata_timestamp) "
        L"WHERE ROWNUM<=1000",
        L"UPDATE idata_# SET idata_value=? WHERE item_id=? AND idata_timestamp=?"},
       {"MS SQL single table", DB_SYNTAX_MSSQL, true, false, L"SELECT count(*) FROM idata WHERE item_id=700 AND idata_timestamp>?",
        L"SELECT TOP 1000 idata_timestamp,raw_value FROM idata WHERE item_id=700 AND idata_timestamp>? ORDER BY idata_timestamp",
        L"UPDATE idata SET idata_value=? WHERE item_id=? AND idata_timestamp=?"}};
   int realSyntax = g_dbSyntax;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.label);
      SetSingleTableLayout(c.singleTable);
      node->setRuntimeFlags(c.v5 ? ODF_HAS_IDATA_V5_TABLE : 0);
      g_dbSyntax = c.syntax;
      std::vector<std::wstring> queries{RecalculationCountQuery(*node, *live).cstr(), RecalculationReadQuery(*node, *live).cstr(),
                                        RecalculationUpdateQuery(*node, *live).cstr()};
      g_dbSyntax = realSyntax;
      std::vector<std::wstring> expected{WithTargetId(c.count, node->getId()), WithTargetId(c.read, node->getId()),
                                         WithTargetId(c.update, node->getId())};
      EXPECT_EQ(queries, expected);
   }
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
}
