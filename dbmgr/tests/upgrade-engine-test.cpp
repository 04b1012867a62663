// The upgrade engine with step tables of the test's own: which dispatcher
// runs from which version, what stops a run, that a failed step leaves the
// version and its work where they were, the schema level rows, and that
// savepoints are sent to PostgreSQL only.
#include "tool-runner.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <climits>
#include <cwchar>
#include <vector>

namespace
{
bool StepTo452()
{
   return SetMinorSchemaVersion(2);
}
// Changes the major, which ends the work of the major 45 dispatcher; the plan goes on with the one
// for 70.
bool StepTo700()
{
   return SetMajorSchemaVersion(70, 0);
}
// Writes a row before it fails, so that the test can see whether the rollback took the work along.
bool FailingStep()
{
   SQLQuery(L"INSERT INTO work_log (entry) VALUES ('half done')");
   return false;
}
// Each row gives the starting minor, the target major and minor, and the step. Minor 7 has no row,
// which is what the 45.7 case needs.
const UpgradeStep s_major45[] = {{1, 45, 2, StepTo452}, {2, 70, 0, StepTo700}, {3, 45, 4, FailingStep}};
bool UpgradeTestV45()
{
   return RunUpgradeSteps(45, s_major45, 3);
}

// Leaves a mark in work_log that tells how often a run came through 70.0.
bool StepTo7010()
{
   SQLQuery(L"INSERT INTO work_log (entry) VALUES ('70.0')");
   return SetMinorSchemaVersion(10);
}
bool StepTo7061()
{
   return SetMinorSchemaVersion(61);
}
bool StepTo7062()
{
   return SetMinorSchemaVersion(62);
}
bool StepTo7063()
{
   return SetMinorSchemaVersion(63);
}
bool StepTo7064()
{
   return SetMinorSchemaVersion(64);
}
bool StepTo7065()
{
   return SetMinorSchemaVersion(65);
}
bool StepTo7066()
{
   return SetMinorSchemaVersion(66);
}
// The chain runs from 0 without a gap to 66, the version the expected messages give as the tool's
// own. The fifth value, set for 61 to 62 only, makes the step run outside a transaction. The count
// passed to RunUpgradeSteps() below must follow the table.
const UpgradeStep s_major70[] = {{0, 70, 10, StepTo7010},
                                 {10, 70, 61, StepTo7061},
                                 {61, 70, 62, StepTo7062, true},
                                 {62, 70, 63, StepTo7063},
                                 {63, 70, 64, StepTo7064},
                                 {64, 70, 65, StepTo7065},
                                 {65, 70, 66, StepTo7066}};
bool UpgradeTestV70()
{
   return RunUpgradeSteps(70, s_major70, 7);
}

// The entry goes between quotes unescaped, so it must not contain a single quote.
bool Log(const wchar_t *entry)
{
   return RunUnderSavepoint(String::format(L"INSERT INTO work_log (entry) VALUES ('%ls')", entry));
}
// Its table row promises 43.1, but it records 43.2. The dispatcher must go on from the recorded
// version and so pass over StepFrom431().
bool StepTo432()
{
   return Log(L"43.0") && RunUnderSavepoint([] { return SetMinorSchemaVersion(2); });
}
// No case is meant to get here: "43.1" in the log would show that the dispatcher followed the
// version in the table instead of the recorded one.
bool StepFrom431()
{
   return Log(L"43.1") && RunUnderSavepoint([] { return SetMinorSchemaVersion(2); });
}
bool StepTo440()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(44, 0); });
}
// Succeeds without recording a version. The dispatcher has to report that and stop, or it would
// pick the same row again; the log entry is still expected to be there.
bool LeavesVersion()
{
   return Log(L"stuck");
}
// Work of major 41's step to 41.5, repeated where that level is missing.
bool BackPortedStep()
{
   // Level 4 runs the work and raises the level to 5. At 5, or when a later major has a level,
   // both are left out and only the version moves.
   if (GetSchemaLevelForMajorVersion(41) < 5)
   {
      if (!Log(L"back-port") || !RunUnderSavepoint([] { return SetSchemaLevelForMajorVersion(41, 5); }))
         return false;
   }
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(44, 0); });
}
// Failures whose kind or -X lets the step go on, each followed by work that must commit.
bool StepPastUnguardedFailure()
{
   return RunUnderSavepoint(L"INSERT INTO no_such_table (entry) VALUES ('x')", StatementKind::Unguarded) && Log(L"after unguarded") &&
          RunUnderSavepoint([] { return SetMinorSchemaVersion(7); });
}
bool StepPastCheckedFailure()
{
   // Without -X the first call returns false, so nothing is logged and the step fails. With -X it
   // returns true and the rest of the step runs.
   return RunUnderSavepoint(L"SELECT entry FROM no_such_table", StatementKind::Checked) && Log(L"after checked") &&
          RunUnderSavepoint([] { return SetMajorSchemaVersion(44, 0); });
}
// Breaks the step contract: its own rollback leaves the dispatcher nothing to commit.
bool StepEndsItsTransaction()
{
   // From here on the statements belong to no transaction of the dispatcher. That is why the case
   // expects the log entry and version 43.9 to remain although the commit is reported as failed.
   DBRollback(g_dbHandle);
   return Log(L"after rollback") && RunUnderSavepoint([] { return SetMinorSchemaVersion(9); });
}
// Listed from the highest minor down, where the other majors' tables go up, so a row has to be
// found by its starting minor and not by its place.
const UpgradeStep s_major43[] = {{8, 43, 9, StepEndsItsTransaction}, {7, 44, 0, StepPastCheckedFailure},
                                 {6, 43, 7, StepPastUnguardedFailure}, {4, 44, 0, BackPortedStep},
                                 {3, 43, 4, LeavesVersion},            {2, 44, 0, StepTo440},
                                 {1, 43, 2, StepFrom431},              {0, 43, 1, StepTo432}};
bool UpgradeTestV43()
{
   return RunUpgradeSteps(43, s_major43, sizeof(s_major43) / sizeof(s_major43[0]));
}

// The log entry must outlast the failure, since no transaction is there to roll back.
bool FailsOutsideTransaction()
{
   Log(L"outside");
   return false;
}
bool LeavesVersionOutsideTransaction()
{
   return true;
}
// Both rows set the fifth value, so neither step gets a transaction. There is no row for minor 66,
// which lets a case show that a database at its target needs none.
const UpgradeStep s_major70Outside[] = {{30, 70, 31, LeavesVersionOutsideTransaction, true}, {20, 70, 21, FailsOutsideTransaction, true}};
bool UpgradeTestV70Outside()
{
   return RunUpgradeSteps(70, s_major70Outside, 2);
}

// No entry for 47, so that a case can start from a major without a dispatcher.
const MajorVersionUpgrade s_testMajors[] = {{45, UpgradeTestV45}, {70, UpgradeTestV70}};
const UpgradePlan s_testPlan = {s_testMajors, 2, UpgradeTestV70};

// Each test runs on a fresh database that holds just the three tables made in SetUp(). The engine
// works through the globals g_dbHandle, g_dbSyntax and g_ignoreErrors, so the fixture sets them up
// and puts them back.
class UpgradeEngineTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};

   void SetUp() override
   {
      g_dbHandle = m_db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = (GetParam() == Engine::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL;
      // The lock status row has to say UNLOCKED, or UpgradeDatabase() would refuse to start, as
      // LockedDatabaseIsNotUpgraded shows.
      for (const wchar_t *sql :
           {L"CREATE TABLE metadata (var_name varchar(127) not null, var_value varchar(255) not null, PRIMARY KEY(var_name))",
            L"CREATE TABLE config (var_name varchar(63) not null, var_value varchar(2000), PRIMARY KEY(var_name))",
            L"CREATE TABLE work_log (entry varchar(63))", L"INSERT INTO config (var_name,var_value) VALUES ('DBLockStatus','UNLOCKED')"})
         ASSERT_TRUE(DBQuery(g_dbHandle, sql));
   }
   // The globals outlive the fixture, and a test that ends early at an ASSERT may leave -X or the
   // query trace on for the next one.
   void TearDown() override
   {
      DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
      g_ignoreErrors = false;
      SetQueryTraceMode(false);
   }
   // Deletes before it inserts because var_name is the primary key. The SchemaVersionLevel rows
   // are left alone, so a test that needs them gone must delete them itself.
   void setVersion(int major, int minor)
   {
      DBQuery(g_dbHandle, L"DELETE FROM metadata WHERE var_name IN ('SchemaVersionMajor','SchemaVersionMinor')");
      DBQuery(g_dbHandle, String::format(L"INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionMajor','%d')", major));
      DBQuery(g_dbHandle, String::format(L"INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionMinor','%d')", minor));
   }
   std::string version()
   {
      return m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
             m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
   }
};

struct EngineCase
{
   int major, minor;
   bool succeeds;
   const char *finalVersion;
   // Need only occur somewhere in the output, unlike DispatcherCase::output, which must match in
   // full.
   const char *message;
};

TEST_P(UpgradeEngineTest, RunsDispatchersFromEachStartingVersion)
{
   // The cases run in turn on one database, and just the version is set anew between them. The
   // 45.1 case looks for the first three steps only; that the rest of the chain ran shows in the
   // final version 70.66.
   const EngineCase cases[] = {
       {70, 66, true, "70.66", "Core database schema is up to date\nDatabase upgrade succeeded\n"},
       {70, 10, true, "70.66",
        "Upgrading from version 70.10 to 70.61\nUpgrading from version 70.61 to 70.62\nUpgrading from version 70.62 to 70.63\n"
        "Upgrading from version 70.63 to 70.64\nUpgrading from version 70.64 to 70.65\nUpgrading from version 70.65 to 70.66\n"
        "Database upgrade succeeded\n"},
       {45, 1, true, "70.66",
        "Upgrading from version 45.1 to 45.2\nUpgrading from version 45.2 to 70.0\nUpgrading from version 70.0 to 70.10\n"},
       {45, 7, false, "45.7", "Unable to find upgrade procedure for version 45.7\nDatabase upgrade failed\n"},
       {47, 0, false, "47.0", "Unable to find upgrade procedure for major version 47\nDatabase upgrade failed\n"},
       {0, 90, false, "0.90", "which is no longer supported by this tool"},
       {71, 0, false, "71.0",
        "Your database has core schema version 71.0, this tool is compiled for version 70.66.\nYou need to upgrade your server"},
       {45, 3, false, "45.3",
        "Upgrading from version 45.3 to 45.4\nRolling back last stage due to upgrade errors...\nDatabase upgrade failed\n"},
   };
   for (const EngineCase &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      setVersion(c.major, c.minor);
      testing::internal::CaptureStdout();
      bool result = UpgradeDatabase(s_testPlan);
      std::string output = testing::internal::GetCapturedStdout();
      EXPECT_EQ(result, c.succeeds);
      EXPECT_EQ(version(), c.finalVersion);
      EXPECT_NE(output.find(c.message), std::string::npos) << output;
   }
   // The failed step's own work went with its rollback; the 70.0 step's stayed with its commit.
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM work_log WHERE entry='half done'"), "0");
   // Of all the cases only the one from 45.1 passes through 70.0, hence exactly one entry.
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM work_log WHERE entry='70.0'"), "1");
   // That same run left major 45 at minor 2, which stays recorded as the level of 45.
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.45'"), "2");
}

struct DispatcherCase
{
   const char *name;
   int major, minor;
   UpgradeDispatcher dispatcher;
   // Three kinds of entry: "-X" ignores errors, "stop 43.7" sets the stop version, and anything
   // else is run as SQL.
   std::vector<const wchar_t *> setup; // besides the version: levels, -X, a stop version
   bool result;
   const char *finalVersion;
   const char *output;  // all of it
   const char *workLog; // entries joined by ",", in the order written
};

// The failing statements print their SQL errors; the dispatcher's own lines are what counts.
std::string DispatcherLines(const std::string &output)
{
   std::string lines;
   for (size_t start = 0; start < output.size();)
   {
      size_t end = output.find('\n', start);
      std::string line = output.substr(start, end - start + 1);
      // "Upgrad" covers both "Upgrading from" and "Upgrade stopped". No prefix is the start of
      // another, so a line is taken once at most.
      for (const char *prefix : {"Upgrad", "Unable", "The upgrade", "Rolling", "Cannot"})
      {
         if (line.rfind(prefix, 0) == 0)
            lines += line;
      }
      start = (end == std::string::npos) ? output.size() : end + 1;
   }
   return lines;
}

TEST_P(UpgradeEngineTest, DispatchersFollowTheirStepTables)
{
   // The dispatchers are called directly, so there is no lock check and no closing message of
   // UpgradeDatabase(). A stop version gives false even though the steps before it succeeded. The
   // unguarded case needs one: without it the run would go on to the step at 43.7, whose checked
   // failure would end it.
   const DispatcherCase cases[] = {
       {"recorded version beats the printed one", 43, 0, UpgradeTestV43, {}, true, "44.0",
        "Upgrading from version 43.0 to 43.1\nUpgrading from version 43.2 to 44.0\n", "43.0"},
       {"negative minor", 43, -1, UpgradeTestV43, {}, false, "43.-1", "Unable to find upgrade procedure for version 43.-1\n", ""},
       {"another major", 45, 3, UpgradeTestV43, {}, true, "45.3", "", ""},
       {"major 70 at its target", 70, 66, UpgradeTestV70Outside, {}, true, "70.66", "", ""},
       {"unchanged version", 43, 3, UpgradeTestV43, {}, false, "43.3",
        "Upgrading from version 43.3 to 43.4\nThe upgrade step from version 43.3 left the schema version unchanged\n", "stuck"},
       {"unchanged version outside a transaction", 70, 30, UpgradeTestV70Outside, {}, false, "70.30",
        "Upgrading from version 70.30 to 70.31\nThe upgrade step from version 70.30 left the schema version unchanged\n", ""},
       {"failure outside a transaction keeps its work", 70, 20, UpgradeTestV70Outside, {}, false, "70.20",
        "Upgrading from version 70.20 to 70.21\n", "outside"},
       {"back-port at level K-1", 43, 4, UpgradeTestV43, {L"INSERT INTO metadata VALUES ('SchemaVersionLevel.41','4')"}, true, "44.0",
        "Upgrading from version 43.4 to 44.0\n", "back-port"},
       {"back-port at level K", 43, 4, UpgradeTestV43, {L"INSERT INTO metadata VALUES ('SchemaVersionLevel.41','5')"}, true, "44.0",
        "Upgrading from version 43.4 to 44.0\n", ""},
       {"back-port with a later major's level only", 43, 4, UpgradeTestV43, {L"INSERT INTO metadata VALUES ('SchemaVersionLevel.42','20')"},
        true, "44.0", "Upgrading from version 43.4 to 44.0\n", ""},
       {"unguarded failure", 43, 6, UpgradeTestV43, {L"stop 43.7"}, false, "43.7",
        "Upgrading from version 43.6 to 43.7\nUpgrade stopped at version 43.7\n", "after unguarded"},
       {"checked failure under -X", 43, 7, UpgradeTestV43, {L"-X"}, true, "44.0", "Upgrading from version 43.7 to 44.0\n", "after checked"},
       {"checked failure", 43, 7, UpgradeTestV43, {}, false, "43.7",
        "Upgrading from version 43.7 to 44.0\nRolling back last stage due to upgrade errors...\n", ""},
       {"failed commit", 43, 8, UpgradeTestV43, {}, false, "43.9",
        "Upgrading from version 43.8 to 43.9\nCannot commit the upgrade from version 43.8\n", "after rollback"},
       {"stop version", 43, 0, UpgradeTestV43, {L"stop 43.2"}, false, "43.2",
        "Upgrading from version 43.0 to 43.1\nUpgrade stopped at version 43.2\n", "43.0"},
   };
   // TimescaleDB takes the PostgreSQL branches, savepoints included.
   std::vector<int> syntaxes = {g_dbSyntax};
   if (GetParam() == Engine::PostgreSQL)
      syntaxes.push_back(DB_SYNTAX_TSDB);
   for (int syntax : syntaxes)
   {
      for (const DispatcherCase &c : cases)
      {
         SCOPED_TRACE(std::string(c.name) + ((syntax == DB_SYNTAX_TSDB) ? " (TimescaleDB)" : ""));
         // Only the syntax changes for the second round; connection and database stay the same, so
         // every case has to clear what earlier ones left.
         g_dbSyntax = syntax;
         setVersion(c.major, c.minor);
         ASSERT_TRUE(DBQuery(g_dbHandle, L"DELETE FROM work_log"));
         // Two cases insert a level for major 41, and the second would violate the primary key if
         // the first one's row were still there. A leftover level of a later major would also make
         // the back-port count as done.
         ASSERT_TRUE(DBQuery(g_dbHandle, L"DELETE FROM metadata WHERE var_name LIKE 'SchemaVersionLevel.%'"));
         for (const wchar_t *setup : c.setup)
         {
            if (wcscmp(setup, L"-X") == 0)
               g_ignoreErrors = true;
            else if (int major, minor; swscanf(setup, L"stop %d.%d", &major, &minor) == 2)
               SetUpgradeStopVersion(major, minor);
            else
               ASSERT_TRUE(DBQuery(g_dbHandle, setup));
         }
         testing::internal::CaptureStdout();
         bool result = c.dispatcher();
         std::string output = testing::internal::GetCapturedStdout();
         // Put back before the checks, so that neither -X nor a stop version reaches the next
         // case.
         g_ignoreErrors = false;
         ClearUpgradeStopVersion();
         EXPECT_EQ(result, c.result);
         EXPECT_EQ(version(), c.finalVersion);
         EXPECT_EQ(DispatcherLines(output), c.output) << output;
         // The engines name this aggregate differently. Over an empty table it gives NULL, which
         // is compared as "<null>" where a case expects no entries.
         EXPECT_EQ(m_db.queryValue("SELECT " + std::string(GetParam() == Engine::SQLite ? "group_concat(entry,',')" : "string_agg(entry,',')") +
                                   " FROM work_log"),
                   *c.workLog ? c.workLog : "<null>");
      }
   }
}

// The case table above checks the back-port's work; this test checks that the step also raises the
// level, here from 4 to 5. The output is captured only to keep it off the console.
TEST_P(UpgradeEngineTest, BackPortRecordsItsLevel)
{
   setVersion(43, 4);
   ASSERT_TRUE(DBQuery(g_dbHandle, L"INSERT INTO metadata VALUES ('SchemaVersionLevel.41','4')"));
   testing::internal::CaptureStdout();
   EXPECT_TRUE(UpgradeTestV43());
   testing::internal::GetCapturedStdout();
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.41'"), "5");
}

// The lock status differs from UNLOCKED here. The unchanged version 45.1, from which a step does
// exist, shows that the refusal comes before any step.
TEST_P(UpgradeEngineTest, LockedDatabaseIsNotUpgraded)
{
   setVersion(45, 1);
   ASSERT_TRUE(DBQuery(g_dbHandle, L"UPDATE config SET var_value='10.0.0.1' WHERE var_name='DBLockStatus'"));
   testing::internal::CaptureStdout();
   EXPECT_FALSE(UpgradeDatabase(s_testPlan));
   EXPECT_NE(testing::internal::GetCapturedStdout().find("Database is locked\n"), std::string::npos);
   EXPECT_EQ(version(), "45.1");
}

// Follows the same rule as UndoRowApplies() for undo rows; the two have to agree, or rows would be
// applied to databases whose steps did something else.
TEST_P(UpgradeEngineTest, SchemaLevelsOfLaterMajorsCountAsDone)
{
   setVersion(45, 1);
   EXPECT_EQ(GetSchemaLevelForMajorVersion(41), -1);
   ASSERT_TRUE(SetSchemaLevelForMajorVersion(44, 12));
   EXPECT_EQ(GetSchemaLevelForMajorVersion(44), 12);
   // Major 41 has no level of its own, but the later 44 has one, so 41 counts as complete. For 50
   // below no later major is recorded, which gives -1.
   EXPECT_EQ(GetSchemaLevelForMajorVersion(41), INT_MAX);
   EXPECT_EQ(GetSchemaLevelForMajorVersion(50), -1);
   // The second call for a major must replace the row, not add one.
   ASSERT_TRUE(SetSchemaLevelForMajorVersion(44, 13));
   EXPECT_EQ(GetSchemaLevelForMajorVersion(44), 13);
}

TEST_P(UpgradeEngineTest, SavepointsOnlyOnPostgreSQL)
{
   // PostgreSQL accepts SAVEPOINT only inside a transaction block, so the test opens one itself in
   // place of the dispatcher.
   ASSERT_TRUE(DBBegin(g_dbHandle));
   // The trace prints each statement to standard output, where the checks below look for the
   // savepoints.
   SetQueryTraceMode(true);
   g_ignoreErrors = true;
   testing::internal::CaptureStdout();
   EXPECT_TRUE(RunUnderSavepoint(L"INSERT INTO work_log (entry) VALUES ('kept')"));
   EXPECT_TRUE(RunUnderSavepoint(L"INSERT INTO no_such_table (entry) VALUES ('x')")) << "-X goes on";
   EXPECT_TRUE(RunUnderSavepoint(L"INSERT INTO work_log (entry) VALUES ('after')"));
   // With -X off the same failing statement must now return false, yet leave the transaction fit
   // to commit.
   g_ignoreErrors = false;
   EXPECT_FALSE(RunUnderSavepoint(L"INSERT INTO no_such_table (entry) VALUES ('x')"));
   std::string output = testing::internal::GetCapturedStdout();
   ASSERT_TRUE(DBCommit(g_dbHandle));
   bool postgres = GetParam() == Engine::PostgreSQL;
   // Comparing with the engine flag checks both ways: the text must be there on PostgreSQL and
   // must be absent on SQLite.
   EXPECT_EQ(output.find("SAVEPOINT ovdbmgr_") != std::string::npos, postgres) << output;
   EXPECT_EQ(output.find("ROLLBACK TO SAVEPOINT ovdbmgr_") != std::string::npos, postgres) << output;
   // On PostgreSQL the failed statement would have aborted the transaction without its savepoint.
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM work_log"), "2");
}

// Runs each test above once per engine, with EngineName supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, UpgradeEngineTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
