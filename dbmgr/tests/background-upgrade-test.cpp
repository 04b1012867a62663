// The "background-upgrade" command through the program: the pending list is
// worked through in order, unknown and zero keys are passed over, a failed
// procedure keeps its key and all later ones, an emptied list is one blank,
// the runner lock is asked about, and other commands remind of what waits.
// The table-data conversion runs on cells seeded in the old layout.
#include "tool-runner.h"
#include <ovtable.h>
#include <memory>

namespace
{
class BackgroundUpgradeTest : public RealSchemaTest
{
 protected:
   // Deletes before inserting, so one row exists whatever was there before. The list is pasted
   // into the SQL unescaped.
   void setPending(const std::string &list)
   {
      m_db.exec("DELETE FROM metadata WHERE var_name='PendingOnlineUpgrades'");
      exec("INSERT INTO metadata (var_name,var_value) VALUES ('PendingOnlineUpgrades','" + list + "')");
   }
   std::string pending() const { return m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'"); }
   // A table DCI sample of node 1003 in the old cell-per-row layout.
   void seedOldTableData(bool withTarget)
   {
      // One sample is spread over four tables: item 55 at time 1000 points to record 1, that to
      // row 10, whose column 1 holds the cell, and column 1 is called "Name". The links must agree
      // or the conversion has no complete table to pack.
      seed("nodes", {{"id", "1003"}});
      exec("CREATE TABLE tdata_temp_1003 (item_id integer, tdata_timestamp bigint, record_id bigint)");
      exec("CREATE TABLE tdata_records_1003 (record_id bigint, row_id bigint)");
      exec("CREATE TABLE tdata_rows_1003 (row_id bigint, column_id integer, value varchar(255))");
      exec("CREATE TABLE dct_column_names (column_id integer, column_name varchar(63))");
      exec("INSERT INTO tdata_temp_1003 VALUES (55,1000,1)");
      exec("INSERT INTO tdata_records_1003 VALUES (1,10)");
      exec("INSERT INTO tdata_rows_1003 VALUES (10,1,'it''s here')");
      exec("INSERT INTO dct_column_names VALUES (1,'Name')");
      // tdata_1003 is where the packed sample goes. Leaving it out is how a test makes the
      // conversion fail.
      if (withTarget)
         exec("CREATE TABLE tdata_1003 (item_id integer not null,tdata_timestamp bigint not null,tdata_value text null)");
   }
};

TEST_P(BackgroundUpgradeTest, FailedProcedureKeepsItsKeyAndLaterOnes)
{
   seedOldTableData(false);
   // Keys are hexadecimal, with the major version above the low 16 bits: 340018 is 0x34 and 0x18,
   // so 52.24; 19B is 0x19B, so 0.411; 160015 is 22.21. Without tdata_1003 the third procedure,
   // 0.411, fails.
   setPending("1,0,340018,19B,160015");
   ToolResult result = run({"background-upgrade"});
   EXPECT_EQ(result.exitCode, 1);
   EXPECT_TRUE(has(result, "Cannot find background upgrade procedure for version 0.1\n")) << result.output;
   EXPECT_TRUE(has(result, "Background upgrade procedure for version 52.24 completed\n")) << result.output;
   EXPECT_TRUE(has(result, "Background upgrade procedure for version 0.411 failed\n")) << result.output;
   // 22.21 stands behind the failed key, so it must not even be tried.
   EXPECT_FALSE(has(result, "version 22.21")) << result.output;
   // Just the completed 340018 is gone. The unknown 1 and the 0 were passed over but stay in the
   // list.
   EXPECT_EQ(pending(), "1,0,19B,160015");
   // The runner lock has to be given back after a failure too, or the next run would stop to ask
   // about it.
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='DBBackgroundUpgradeLock'"), "UNLOCKED");
   // Reading a variable that does not exist is a harmless command whose output still carries the
   // reminder.
   EXPECT_TRUE(
       has(run({"get", "NoSuchVariable"}), "WARNING: Background upgrades pending. Please run ovdbmgr background-upgrade when possible.\n"));
}

TEST_P(BackgroundUpgradeTest, TableDataIsPackedAndTheListEmptied)
{
   seedOldTableData(true);
   setPending("19B");
   ToolResult result = run({"background-upgrade"});
   EXPECT_TRUE(has(result, "Background upgrade procedure for version 0.411 completed\n")) << result.output;
   EXPECT_EQ(pending(), " ");
   EXPECT_FALSE(has(run({"get", "NoSuchVariable"}), "Background upgrades pending"));
   std::string packed = m_db.queryValue("SELECT tdata_value FROM tdata_1003 WHERE item_id=55");
   // The unique_ptr frees the table that the parser hands over. The null check below must come
   // before the first use of it.
   std::unique_ptr<Table> table(Table::createFromPackedXML(packed.c_str()));
   ASSERT_NE(table, nullptr) << packed;
   EXPECT_EQ(table->getNumRows(), 1);
   EXPECT_STREQ(table->getColumnName(0), L"Name");
   // The doubled quote in the seeded SQL is one quote in the stored cell, and it must survive the
   // packing.
   EXPECT_STREQ(table->getAsString(0, 0), L"it's here");
   // queryValue gives "<error>" when the query fails, so this expects the old table to be dropped,
   // not just emptied.
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM tdata_temp_1003"), "<error>");
   EXPECT_TRUE(has(run({"background-upgrade"}), "No pending background upgrades\n"));
}

TEST_P(BackgroundUpgradeTest, LockedRunnerAsksFirst)
{
   setPending("340018");
   exec("INSERT INTO metadata (var_name,var_value) VALUES ('DBBackgroundUpgradeLock','LOCKED')");
   // The "n" answers the question about the lock, and the pending list must then be untouched.
   ToolResult declined = run({"background-upgrade"}, "n\n");
   EXPECT_TRUE(has(declined, "Background upgrade is locked by another process\nAre you sure you want to start background upgrade?"))
       << declined.output;
   EXPECT_EQ(pending(), "340018");
   // The lock row still says LOCKED; -f answers the question with yes and the work goes ahead.
   ToolResult forced = run({"-f", "background-upgrade"});
   EXPECT_TRUE(has(forced, "completed")) << forced.output;
   EXPECT_EQ(pending(), " ");
}

INSTANTIATE_TEST_SUITE_P(Engines, BackgroundUpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
