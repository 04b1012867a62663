// The old-layout tables of a target moved into its current per-object
// tables by the background migration, on a database made by the creation
// script: rows in batches of whole item ids with times in milliseconds,
// rows already there kept, both old tables dropped; the operator's pause
// and resume through V5MIGRATE beside a housekeeper's pause.
#include "core-db-environment.h"
#include "dc-test-fixture.h"
#include "log-capture.h"
#include "objects/tests/persist-test-object.h"
#include "wait-until.h"

#include <ovcore-server-console.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-migration.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-datacoll.h>
#include <ovcore-datacoll-target.h>
#include <ovsrvbufferconsole.h>

#include <string>

namespace
{
// The first test reads the last row by the literal item_id=120000, so a change here must be made
// there too.
constexpr int OLD_ROWS = 120000;

// A node loaded with old tables, as the load notes them.
class OldLayoutNode : public Node
{
 public:
   // The flags set below are protected members of the node, which is why the test needs a subclass
   // to raise them.
   OldLayoutNode() : Node(L"veteran", Address(L"10.7.0.1"), 0) {}
   void noteOldTables() { m_runtimeFlags |= ODF_HAS_IDATA_V5_TABLE | ODF_HAS_TDATA_V5_TABLE; }
};

// Runs one command line and returns all it printed, line ends included, so that whole answers can
// be compared.
std::wstring Console(const wchar_t *line)
{
   StringBufferConsole console;
   ProcessConsoleCommand(line, &console);
   return std::wstring(console.getOutput().cstr());
}

class MigrationTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Data must go to tables of the object's own, idata_ and tdata_ followed by the node id;
      // TearDown sets the flag again.
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<OldLayoutNode>());
      id = std::to_wstring(node->getId());
      CreateObjectDataTables(node->getId());
      // Old times are whole seconds, while the current tables hold milliseconds.
      ExecuteSQL((L"CREATE TABLE idata_v5_" + id + L" (item_id integer not null,idata_timestamp integer not null,idata_value varchar(255),"
                  L"raw_value varchar(255))").c_str());
      ExecuteSQL((L"CREATE TABLE tdata_v5_" + id + L" (item_id integer not null,tdata_timestamp integer not null,tdata_value varchar(255))").c_str());
      // One row an item id, each a hundred seconds after its id.
      ExecuteSQL((L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_wstring(OLD_ROWS) + L") INSERT INTO idata_v5_" +
                  id + L" (item_id,idata_timestamp,idata_value,raw_value) SELECT i,i+100,'old','raw' FROM n")
                     .c_str());
      // Both rows share item 5 and differ only in time, so each must arrive as a row of its own.
      ExecuteSQL((L"INSERT INTO tdata_v5_" + id + L" (item_id,tdata_timestamp,tdata_value) VALUES (5,60,'<table/>')").c_str());
      ExecuteSQL((L"INSERT INTO tdata_v5_" + id + L" (item_id,tdata_timestamp,tdata_value) VALUES (5,61,'<table/>')").c_str());
      // This is the same item and moment as an old row: item 7 was stored at 7+100=107 seconds,
      // which becomes 107000. The migration meets it as a duplicate and must leave 'kept' in
      // place.
      ExecuteSQL((L"INSERT INTO idata_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (7,107000,'kept','kept')").c_str());
      node->noteOldTables();
   }
   void TearDown() override
   {
      // The migration is stopped before the drops, so that no worker is still using the tables.
      ShutdownV5DataMigration();
      PooledConnection hdb;
      // After a finished migration the two v5 tables no longer exist; the result of each drop is
      // ignored for that reason.
      for (const wchar_t *table : {L"idata_", L"tdata_", L"idata_v5_", L"tdata_v5_"})
         DBQuery(hdb, (L"DROP TABLE " + std::wstring(table) + id).c_str());
      ResetObjectStore();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   // ASSERT_TRUE returns from the function it stands in, so a timeout after 60 seconds fails the
   // test but does not end it: the caller's next lines still run.
   static void WaitUntilFinished()
   {
      ASSERT_TRUE(WaitUntil([] { return !IsV5DataMigrationActive(); }, 60000));
   }

   // Takes the table prefix with its closing underscore and returns the number as text, hence the
   // comparisons with strings.
   std::wstring count(const wchar_t *table) { return QueryValue((L"SELECT count(*) FROM " + std::wstring(table) + id).c_str()); }

   std::shared_ptr<OldLayoutNode> node;
   std::wstring id;
};
} // namespace

TEST_F(MigrationTest, MovesBothTablesAndDropsThem)
{
   StartV5DataMigration();
   ASSERT_TRUE(IsV5DataMigrationActive());
   WaitUntilFinished();

   // 120000 old rows and the one already there share one key, so the total is 120000 and not
   // 120001.
   EXPECT_EQ(count(L"idata_"), std::to_wstring(OLD_ROWS));
   EXPECT_EQ(count(L"tdata_"), L"2");
   EXPECT_EQ(QueryValue((L"SELECT idata_value FROM idata_" + id + L" WHERE item_id=7").c_str()), L"kept");
   // Item 1 was stored at 101 seconds.
   EXPECT_EQ(QueryValue((L"SELECT idata_timestamp FROM idata_" + id + L" WHERE item_id=1").c_str()), L"101000");
   EXPECT_EQ(QueryValue((L"SELECT raw_value FROM idata_" + id + L" WHERE item_id=120000").c_str()), L"raw");
   EXPECT_EQ(QueryValue((L"SELECT max(tdata_timestamp) FROM tdata_" + id).c_str()), L"61000");
   EXPECT_FALSE(node->hasV5DataTable());
   EXPECT_FALSE(node->hasV5TableDataTable());
   PooledConnection hdb;
   EXPECT_EQ(DBIsTableExist(hdb, (L"idata_v5_" + id).c_str()), 0);
   EXPECT_EQ(DBIsTableExist(hdb, (L"tdata_v5_" + id).c_str()), 0);
   // Objects are counted, not tables: one node with two old tables gives 1.
   EXPECT_EQ(GetV5DataMigrationStatus().completedObjects, 1);
}

TEST_F(MigrationTest, OperatorAndHousekeeperPauses)
{
   EXPECT_EQ(Console(L"v5migrate status"), L"V5 data migration is not active\n");
   // Capturing starts before the migration does, so that the worker's pause message cannot be
   // missed.
   LogCapture log;
   StartV5DataMigration();
   EXPECT_EQ(Console(L"v5migrate pause"), L"V5 data migration paused; running workers will stop at the next chunk boundary\n");
   EXPECT_EQ(Console(L"v5migrate p"), L"V5 data migration is already paused by operator\n");
   // Only the start of the status is compared, 40 characters here and 43 for the housekeeper, as
   // the rest of the output is not of interest.
   EXPECT_EQ(Console(L"v5migrate status").substr(0, 40), L"State ..............: paused by operator");
   // The second pause is taken while the operator's still holds. The two are released separately:
   // resume lifts the operator's alone, and the status then names the housekeeper.
   RequestV5DataMigrationPause();
   EXPECT_EQ(Console(L"v5migrate resume"), L"Operator pause released; V5 data migration stays paused until housekeeper run completes\n");
   EXPECT_EQ(Console(L"v5migrate resume"), L"V5 data migration is not paused by operator\n");
   EXPECT_EQ(Console(L"v5migrate status").substr(0, 43), L"State ..............: paused by housekeeper");
   EXPECT_EQ(Console(L"v5migrate jump"), L"Invalid subcommand\n");

   // A pause takes effect only when the worker reaches a chunk boundary, so the rows are counted
   // after its message and not right after the command.
   EXPECT_TRUE(WaitUntil([&log] { return log.contains(L"V5 data migration worker paused"); }, 60000)) << "held at the gate";
   EXPECT_TRUE(IsV5DataMigrationActive());
   // The single row is the one SetUp stored, so no chunk had been copied when the worker stopped.
   EXPECT_EQ(count(L"idata_"), L"1");
   // With the last pause gone the same run carries on to the end, without a second start.
   ReleaseV5DataMigrationPause();
   WaitUntilFinished();
   EXPECT_EQ(count(L"idata_"), std::to_wstring(OLD_ROWS));
}
