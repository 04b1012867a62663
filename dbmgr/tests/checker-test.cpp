// The "check" and "check-data-tables" commands through the program on the
// real schema: seeded faults found and repaired with -f and gone at the next
// run, reported faults left, fail-on-fix mode, a declined commit, a failed
// statement that stops the run, and the database lock, which is always
// released and never broken by -f while its holder runs.
#include "tool-runner.h"
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class CheckerTest : public RealSchemaTest
{
 protected:
   // Number of the last GUID given out. It makes each seeded object's GUID differ within a test
   // and restarts with the fresh fixture of the next one.
   int m_guid = 0;

   // An object of a class table with its properties row, as the server writes them.
   void seedObject(const std::string &table, int id, std::map<std::string, std::string> values = {})
   {
      // The map is a copy, so adding the id does not reach the caller; an "id" passed in is
      // overwritten.
      values["id"] = std::to_string(id);
      seed(table, values);
      // The text is 36 characters plus two SQL quotes and the final zero, 39 in all. The quotes
      // are part of it because seed() values are written as SQL literals.
      char guid[40];
      snprintf(guid, sizeof(guid), "'00000000-0000-0000-0000-%012d'", ++m_guid);
      // The name becomes "object 1003" for id 1003, which is why expected messages read "object
      // object 1003 [1003]".
      seed("object_properties", {{"object_id", std::to_string(id)},
                                 {"guid", guid},
                                 {"name", "'object " + std::to_string(id) + "'"},
                                 {"last_modified", "1"},
                                 {"status_translation", "'00000000'"},
                                 {"status_thresholds", "'00000000'"}});
   }
   // A threshold of a DCI that does not exist, with events that do.
   void seedThreshold()
   {
      // DCI 777 is the single fault in this row. The event codes must exist, or tests that expect
      // exactly "1 errors" would count more.
      seed("thresholds", {{"threshold_id", "1"}, {"item_id", "777"}, {"event_code", "17"}, {"rearm_event_code", "18"}});
   }
   std::string lock() const { return m_db.queryValue("SELECT var_value FROM config WHERE var_name='DBLockStatus'"); }
};

// The baseline for the other tests: the untouched schema has no faults, so what they find comes
// from what they seed. The lock's process id must also be back at 0.
TEST_P(CheckerTest, CleanDatabaseHasNoErrorsAndIsLeftUnlocked)
{
   ToolResult result = run({"check"});
   EXPECT_EQ(result.exitCode, 0);
   EXPECT_TRUE(has(result, "Checking database (excluding collected data):\n")) << result.output;
   EXPECT_TRUE(has(result, "Database doesn't contain any errors\nDatabase check completed\n")) << result.output;
   EXPECT_EQ(lock(), "UNLOCKED");
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM config WHERE var_name='DBLockPID'"), "0");
}

// Seeds faults of several stages at once, has -f repair them, and runs again to show that the
// repairs leave nothing new to find.
TEST_P(CheckerTest, ForcedRunRepairsSeededFaultsAndSecondRunIsClean)
{
   // A subnet row without its object_properties row; the repair makes one up, named
   // lost_subnet_1001.
   seed("subnets", {{"id", "1001"}});
   seedThreshold();
   // This object is complete except for its data tables, so both the IDATA and the TDATA table
   // must be reported and created.
   seedObject("clusters", 1003);
   // No object 12 exists, so the first two tables are orphans. idata_12x does not end in a plain
   // number and must be neither reported nor dropped.
   for (const char *table : {"idata_12", "idata_1h_12", "idata_12x"})
      exec(std::string("CREATE TABLE ") + table + " (item_id integer)");

   ToolResult result = run({"-f", "check"});
   EXPECT_TRUE(has(result, "Missing subnet object 1001 properties. Create?")) << result.output;
   EXPECT_TRUE(has(result, "Found threshold configuration for non-existing DCI [777]. Delete?")) << result.output;
   EXPECT_TRUE(has(result, "Data collection table (IDATA) for object object 1003 [1003] not found. Create?")) << result.output;
   EXPECT_TRUE(has(result, "Data collection table (TDATA) for object object 1003 [1003] not found. Create?")) << result.output;
   EXPECT_TRUE(has(result, "Data collection table idata_12 belongs to deleted object")) << result.output;
   EXPECT_TRUE(has(result, "Data collection table idata_1h_12 belongs to deleted object")) << result.output;
   EXPECT_FALSE(has(result, "idata_12x belongs")) << result.output;
   EXPECT_TRUE(has(result, "All errors in database was fixed\n")) << result.output;
   EXPECT_EQ(m_db.queryValue("SELECT name FROM object_properties WHERE object_id=1001"), "lost_subnet_1001");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM thresholds"), "0");
   // A count of 0 proves that the table now exists, as a missing one would give "<error>", which
   // is what the dropped idata_12 gives below.
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM idata_1003"), "0");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM idata_12"), "<error>");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM idata_12x"), "0");

   ToolResult second = run({"-f", "check"});
   EXPECT_TRUE(has(second, "Database doesn't contain any errors\n")) << second.output;
}

TEST_P(CheckerTest, ReportedFaultsAreCountedButLeft)
{
   for (int id : {10, 11, 12, 20})
      seedObject("object_containers", id, {{"object_class", "5"}});
   // The links form a ring of three, 10 to 11 to 12 and back to 10, and object 20 contains itself.
   // That makes two cycles, hence the two errors expected.
   for (auto [container, child] : {std::pair{10, 11}, {11, 12}, {12, 10}, {20, 20}})
      seed("container_members", {{"container_id", std::to_string(container)}, {"object_id", std::to_string(child)}});

   ToolResult result = run({"-f", "check"});
   EXPECT_TRUE(has(result, "\nContainer membership cycle among objects 10, 11, 12 (10 -> 11, 11 -> 12, 12 -> 10)\n")) << result.output;
   EXPECT_TRUE(has(result, "\nContainer membership cycle among objects 20 (20 -> 20)\n")) << result.output;
   // Even with -f nothing is corrected, so found and corrected differ and all four links must
   // still be there.
   EXPECT_TRUE(has(result, "2 errors was found, 0 errors was corrected\nDatabase still contain errors\n")) << result.output;
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM container_members"), "4");
}

TEST_P(CheckerTest, FailOnFixEndsTheRunAndLeavesTheLockFree)
{
   seedThreshold();
   // -E ends the run at the first fault that needs a fix. The threshold row must remain, and the
   // lock must be released on this early way out as well.
   ToolResult result = run({"-E", "check"});
   EXPECT_EQ(result.exitCode, 1);
   EXPECT_TRUE(has(result, "DB fix required. Exit check.")) << result.output;
   EXPECT_EQ(lock(), "UNLOCKED");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM thresholds"), "1");
}

TEST_P(CheckerTest, DeclinedCommitChangesNothing)
{
   seedThreshold();
   // The answers are read in order: "y" accepts deleting the threshold, "n" then refuses the
   // commit.
   ToolResult result = run({"check"}, "y\nn\n");
   EXPECT_TRUE(has(result, "1 errors was found, 1 errors was corrected. Commit changes?")) << result.output;
   EXPECT_TRUE(has(result, "Rolling back changes...\nAll changes made to database was cancelled\n")) << result.output;
   // After the rollback the corrected count must drop from 1 to 0, because the deletion no longer
   // holds.
   EXPECT_TRUE(has(result, "1 errors was found, 0 errors was corrected\nDatabase still contain errors\n")) << result.output;
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM thresholds"), "1");
}

TEST_P(CheckerTest, FailedStatementStopsTheRunAndRollsBack)
{
   // Repairing this subnet would add an object_properties row. The zero count at the end shows
   // that no such repair outlives the failed run.
   seed("subnets", {{"id", "1001"}});
   // The check queries this table, so dropping it produces a real SQL failure in the middle of a
   // run.
   exec("DROP TABLE cluster_members");
   ToolResult result = run({"-f", "check"});
   EXPECT_TRUE(has(result, "Error during check, rolling back changes...\n")) << result.output;
   EXPECT_TRUE(has(result, "Database check aborted\n")) << result.output;
   EXPECT_FALSE(has(result, "* DCI thresholds")) << "later stages do not run";
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM object_properties WHERE object_id=1001"), "0");
   EXPECT_EQ(lock(), "UNLOCKED");
}

// Returns the id of a process known to have ended. The wait matters: until the child is reaped its
// id still counts as existing. The child uses _exit so that it does not run the exit handlers or
// flush the output buffers copied from the test program.
pid_t EndedProcess()
{
   pid_t pid = fork();
   if (pid == 0)
      _exit(0);
   waitpid(pid, nullptr, 0);
   return pid;
}

// Tries two holders that are alive, then the same two kinds when dead. A host lock is judged by
// its process, a cluster lock by the expiry of its lease.
TEST_P(CheckerTest, ForceNeverBreaksALockWhoseHolderRuns)
{
   char host[256];
   gethostname(host, sizeof(host));
   // Writes the three rows that describe a holder. The status is a host name or CLUSTER, and the
   // process id is 0 for a cluster.
   auto holdLock = [&](const std::string &status, pid_t pid)
   {
      exec("UPDATE config SET var_value='" + status + "' WHERE var_name='DBLockStatus'");
      exec("UPDATE config SET var_value='test server' WHERE var_name='DBLockInfo'");
      exec("UPDATE config SET var_value='" + std::to_string(pid) + "' WHERE var_name='DBLockPID'");
   };

   // This host and this very process: the holder is certain to be running while the tool looks.
   holdLock(host, getpid());
   ToolResult live = run({"-f", "check"});
   EXPECT_TRUE(has(live, "Database check aborted\n")) << live.output;
   EXPECT_EQ(lock(), host);
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM config WHERE var_name='DBLockPID'"), std::to_string(getpid()));

   long now = static_cast<long>(time(nullptr));
   holdLock("CLUSTER", 0);
   // The lease runs for another 600 seconds, far longer than the check takes, so it cannot expire
   // during the run.
   exec("UPDATE ha_lease SET holder_name='node-a',expires_at=" + std::to_string(now + 600) + " WHERE lease_id=1");
   EXPECT_TRUE(has(run({"-f", "check"}), "Database check aborted\n"));
   EXPECT_EQ(lock(), "CLUSTER");

   // The first holder is a process that has ended, the second a cluster whose lease ran out 10
   // seconds ago. Both times -f may remove the lock, and the check must go on to its end.
   for (auto [status, pid] : {std::pair<std::string, pid_t>{host, EndedProcess()}, {"CLUSTER", 0}})
   {
      holdLock(status, pid);
      exec("UPDATE ha_lease SET expires_at=" + std::to_string(now - 10) + " WHERE lease_id=1");
      ToolResult stale = run({"-f", "check"});
      EXPECT_TRUE(has(stale, "Database lock removed\n")) << stale.output;
      EXPECT_TRUE(has(stale, "Database check completed\n")) << stale.output;
      EXPECT_EQ(lock(), "UNLOCKED");
   }
}

TEST_P(CheckerTest, WrongVersionIsRefusedBeforeTheLock)
{
   // Any host but this one will do. If the lock were looked at first, the run would ask about it,
   // and the test expects no such question.
   exec("UPDATE config SET var_value='elsewhere' WHERE var_name='DBLockStatus'");
   for (auto [minor, advice] : {std::pair{"61", "Use \"upgrade\" command"}, {"67", "You need to upgrade your server"}})
   {
      exec(std::string("UPDATE metadata SET var_value='") + minor + "' WHERE var_name='SchemaVersionMinor'");
      ToolResult result = run({"-f", "check"});
      EXPECT_TRUE(has(result, advice)) << result.output;
      EXPECT_TRUE(has(result, "Database check aborted\n")) << result.output;
      EXPECT_FALSE(has(result, "force database unlock")) << result.output;
   }
   // Neither refused run may have taken or cleared the lock.
   EXPECT_EQ(lock(), "elsewhere");
}

TEST_P(CheckerTest, DataTablesOnlyRunsOutsideAnyTransaction)
{
   // The missing data tables of this object are what the command should repair; the bad threshold
   // seeded next is a fault of the full check and must survive.
   seedObject("clusters", 1003);
   seedThreshold();
   ToolResult result = run({"-f", "check-data-tables"});
   EXPECT_TRUE(has(result, "Checking database (data tables only):\n")) << result.output;
   EXPECT_FALSE(has(result, "Object class coverage")) << result.output;
   EXPECT_FALSE(has(result, "Commit changes?")) << result.output;
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM tdata_1003"), "0");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM thresholds"), "1");

   // With this setting objects have no data tables of their own. Dropping tdata_1003 would
   // otherwise be a fault; now the stage is left out and no error is found.
   exec("INSERT INTO metadata (var_name,var_value) VALUES ('SingleTablePerfData','1')");
   exec("DROP TABLE tdata_1003");
   ToolResult single = run({"-f", "check-data-tables"});
   EXPECT_FALSE(has(single, "Data tables")) << single.output;
   EXPECT_TRUE(has(single, "Database doesn't contain any errors\n")) << single.output;
}

// Samples are stamped in milliseconds: one of a minute ago stays, only the
// one ahead of the clock goes, in both kinds of table.
TEST_P(CheckerTest, CollectedDataOfDeletedDcisAndFromTheFuture)
{
   seedObject("clusters", 1003);
   // DCIs 890 and 891 exist, one for each kind of table, so their samples can be removed for a
   // wrong time and for nothing else.
   seed("items", {{"item_id", "890"}, {"node_id", "1003"}});
   seed("dc_tables", {{"item_id", "891"}, {"node_id", "1003"}});
   exec("CREATE TABLE idata_1003 (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,raw_value "
        "varchar(255) null)");
   exec("CREATE TABLE tdata_1003 (item_id integer not null,tdata_timestamp bigint not null,tdata_value varchar(255) null)");
   long long nowMs = static_cast<long long>(time(nullptr)) * 1000;
   // One sample is 60 seconds old, the other 100000000 ms ahead, about 27.8 hours. Read as
   // seconds, the old one would also seem to lie far in the future and be lost.
   std::string past = std::to_string(nowMs - 60000), future = std::to_string(nowMs + 100000000);
   for (const char *kind : {"idata", "tdata"})
   {
      std::string item = !strcmp(kind, "idata") ? "890" : "891";
      for (const std::string &timestamp : {past, future})
         exec(std::string("INSERT INTO ") + kind + "_1003 (item_id," + kind + "_timestamp) VALUES (" + item + "," + timestamp + ")");
   }
   // DCI 888 exists nowhere. The future check alone could remove this row, but the next one,
   // stamped 1000, goes just because its DCI is missing.
   exec("INSERT INTO idata_1003 (item_id,idata_timestamp) VALUES (888," + future + ")");
   exec("INSERT INTO idata_1003 (item_id,idata_timestamp) VALUES (888,1000)");
   exec("INSERT INTO idata_1003 (item_id,idata_timestamp) VALUES (889,1000)");
   // DCI 889 is missing as well, but its deletion is queued here, so its row must stay and no
   // question may name it.
   exec("INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (1003,889,'i')");

   // -d adds the collected data to the check; without it the samples would not be examined.
   ToolResult result = run({"-f", "-d", "check"});
   EXPECT_TRUE(has(result, "Checking database (including collected data):\n")) << result.output;
   EXPECT_TRUE(has(result, "Found collected data for node [1003] with timestamp in the future. Delete invalid records?")) << result.output;
   EXPECT_TRUE(has(result, "Found collected data for non-existing DCI [888] on node [1003]. Delete invalid records?")) << result.output;
   EXPECT_FALSE(has(result, "DCI [889]")) << "a DCI whose deletion is pending is left alone";
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM idata_1003 WHERE item_id=888"), "0");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM idata_1003 WHERE item_id=889"), "1");
   // Each table holds one of the two items, so the same query serves both. The remaining timestamp
   // must be the one of a minute ago.
   for (const char *kind : {"idata", "tdata"})
      EXPECT_EQ(m_db.queryValue(std::string("SELECT ") + kind + "_timestamp FROM " + kind + "_1003 WHERE item_id IN (890,891)"), past)
          << kind;
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckerTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
