// The steps of majors 53 and 60 on real fixtures: chains from several
// versions and data layouts to 70.66 that end equal to a fresh schema, and
// single steps convert, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>
#include <array>
#include <regex>

namespace
{
using Check = std::pair<std::string, std::string>; // query, first value expected

// A millisecond time that needs 64 bits.
const char *const MILLISECOND_TIME = "1700000000123";

// Base of the suites for majors 53 and 60. The parameter is the engine, so a test body runs once
// on SQLite and once on PostgreSQL, and postgres() picks the expectations that differ. A test
// builds a fixture, seeds rows, upgrades it with runUntil in this process or with RunTool over the
// whole chain, and then reads the result back as text.
class Majors53And60TestBase : public testing::TestWithParam<Engine>
{
 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   // The assertion leaves this helper, not the test that called it. After a failed build the test
   // goes on with whatever the database then holds.
   void build(FreshDatabase &db, const UpgradeFixture &fixture) { ASSERT_EQ(BuildUpgradeFixture(db, fixture), ""); }

   // Values are SQL literals: a string brings its own quotes, as in "'A'", while numbers and NULL
   // are written bare. The row goes in over a connection of its own, closed again before the step
   // runs.
   void seed(const FreshDatabase &db, const std::string &table, const std::map<std::string, std::string> &values)
   {
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      EXPECT_TRUE(InsertSeedRow(handle, postgres(), table, values)) << table;
      DBDisconnect(handle);
   }

   // The program's own dispatchers of majors 53 and 60 in this process, stopped before the step at the version; their output.
   std::string runUntil(const FreshDatabase &db, int32_t major, int32_t minor)
   {
      // The dispatchers take no arguments, so the connection and the dialect reach them through
      // globals. A null handle is reported with EXPECT because ASSERT needs a function that
      // returns void.
      g_dbHandle = db.connect();
      EXPECT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      // The version given is where the schema stands afterwards: from 60.7, a stop at 60.8 runs
      // the one step between them.
      SetUpgradeStopVersion(major, minor);
      testing::internal::CaptureStdout();
      // A fixture that already stands at major 60 passes through the first call as well. The tests
      // that start there depend on it returning true, since major 60 would otherwise not run.
      if (UpgradeFromV53())
         UpgradeFromV60();
      std::string output = testing::internal::GetCapturedStdout();
      // The stop version is kept outside this object and would otherwise still hold for the next
      // run in the same process.
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // Covers a run that ended before its own disconnect. After a normal run the handle is null and
   // this merely resets the globals again.
   void TearDown() override { disconnect(); }

   static void expectValues(const FreshDatabase &db, const std::vector<Check> &checks)
   {
      for (const Check &check : checks)
         EXPECT_EQ(db.queryValue(check.first), check.second) << check.first;
   }

   // Joins the two metadata rows into one text such as "60.8".
   static std::string version(const FreshDatabase &db)
   {
      return db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
             db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
   }

 private:
   // May be called twice, since the handle becomes null once closed. Resetting the dialect and the
   // error flag keeps the settings of one test out of the next, as these globals live as long as
   // the process.
   void disconnect()
   {
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
      g_ignoreErrors = false;
   }
};

// Adds the data tables that belong to single nodes. seedPerObjectTables makes them before the
// step, perObjectTableChecks tells what must be there after it, and dropPerObjectTables clears
// them away before a schema comparison.
class Major60UpgradeTest : public Majors53And60TestBase
{
 protected:
   // Node 100 owns data tables holding rows, node 101 empty ones, both made from the templates in seconds.
   void seedPerObjectTables(const FreshDatabase &db)
   {
      // The number in a table name such as idata_100 is the id of a row in nodes, so the nodes go
      // in along with their tables.
      seed(db, "nodes", {{"id", "100"}});
      seed(db, "nodes", {{"id", "101"}});
      for (const char *id : {"100", "101"})
      {
         std::string n = id;
         // The time column is a plain integer, which has 32 bits on PostgreSQL. This is the layout
         // in seconds that the step has to replace.
         ASSERT_TRUE(db.exec("CREATE TABLE idata_" + n +
                             " (item_id integer not null,idata_timestamp integer not null,idata_value "
                             "varchar(255) null,raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))"));
         ASSERT_TRUE(db.exec("CREATE TABLE tdata_" + n +
                             " (item_id integer not null,tdata_timestamp integer not null,tdata_value text "
                             "null, PRIMARY KEY(item_id,tdata_timestamp))"));
      }
      // perObjectTableChecks looks for these two rows later: item 7 with its time still in seconds
      // and item 8 with its text. Nothing goes into the tables of node 101.
      ASSERT_TRUE(db.exec("INSERT INTO idata_100 (item_id,idata_timestamp,idata_value) VALUES (7,1700000000,'42')"));
      ASSERT_TRUE(db.exec("INSERT INTO tdata_100 (item_id,tdata_timestamp,tdata_value) VALUES (8,1700000001,'table')"));
   }

   // What the per-object tables hold after the step to milliseconds: rows moved aside, empty new tables that take 64-bit times.
   static std::vector<Check> perObjectTableChecks()
   {
      // Node 100 shows the split: its old rows keep their seconds in the v5 tables, while the
      // tables under the old names start empty. Node 101 had no rows to save, so no v5 table may
      // exist for it and those two queries have to fail.
      return {{"SELECT idata_timestamp FROM idata_v5_100 WHERE item_id=7", "1700000000"},
              {"SELECT tdata_value FROM tdata_v5_100 WHERE item_id=8", "table"},
              {"SELECT count(*) FROM idata_100", "0"},
              {"SELECT count(*) FROM tdata_100", "0"},
              {"SELECT count(*) FROM idata_101", "0"},
              {"SELECT count(*) FROM tdata_101", "0"},
              {"SELECT count(*) FROM idata_v5_101", "<error>"},
              {"SELECT count(*) FROM tdata_v5_101", "<error>"}};
   }

   // Call this after perObjectTableChecks, since the rows inserted here would spoil its counts of
   // 0.
   static void expectTablesTakeMilliseconds(const FreshDatabase &db, const std::vector<std::string> &tables)
   {
      for (const std::string &table : tables)
      {
         // The first five characters of the table name also begin its time column: "idata_100"
         // gives "idata" and so idata_timestamp.
         std::string prefix = table.substr(0, 5);
         // 1700000000123 is far above 2147483647, the largest 32-bit integer, so PostgreSQL
         // refuses it in a column left as integer. SQLite stores 64-bit integers whatever type the
         // column declares, so it is the PostgreSQL run that proves the new type.
         EXPECT_TRUE(db.exec("INSERT INTO " + table + " (item_id," + prefix + "_timestamp) VALUES (1," + MILLISECOND_TIME + ")")) << table;
         EXPECT_EQ(db.queryValue("SELECT " + prefix + "_timestamp FROM " + table + " WHERE item_id=1"), MILLISECOND_TIME) << table;
      }
   }

   // The v5 tables of node 101 are not listed, as they must not exist. The results of exec are
   // ignored, so a missing table goes unnoticed here and has to be caught by perObjectTableChecks
   // first.
   static void dropPerObjectTables(const FreshDatabase &db)
   {
      for (const char *table : {"idata_100", "tdata_100", "idata_101", "tdata_101", "idata_v5_100", "tdata_v5_100"})
         db.exec(std::string("DROP TABLE ") + table);
   }
};

class Major53UpgradeTest : public Majors53And60TestBase
{
};

// One upgrade from a start version to the end of the chain. The two layout members decide which
// data tables get rows; the case from 60.19 fills neither kind.
struct Major60ChainCase
{
   const char *name;
   int32_t major, minor;
   // Handed to the fixture. When it is not 0, the test also puts one row into idata and one into
   // tdata.
   int32_t singleTablePerfData;
   bool perObjectTables;
   // Queried when the chain has ended, so a value given here must also survive the steps of the
   // later majors.
   std::vector<Check> checks;
};

// Runs the whole chain on a database with rows in it and asks for two things: a schema equal to a
// fresh one, and the seeded data in converted form. Either could hold while the other is broken.
TEST_P(Major60UpgradeTest, ChainsReachTheFreshSchema)
{
   // A SchemaVersionLevel row tells the minor at which a major was left: 60.38 leads to 61.0,
   // hence "38" for major 60. The single tables are seeded with 5 and 6 seconds and must end with
   // 5000 and 6000 milliseconds.
   const Major60ChainCase cases[] = {
       {"53.0 with per-object tables holding rows",
        53,
        0,
        0,
        true,
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.52'", "23"},
         {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.53'", "11"},
         {"SELECT count(*) FROM config WHERE var_name='Client.EnableWelcomePage'", "1"}}},
       {"60.0 with per-object tables", 60, 0, 0, true, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.60'", "38"}}},
       {"60.0 with single tables",
        60,
        0,
        1,
        false,
        {{"SELECT idata_timestamp FROM idata WHERE item_id=3", "5000"}, {"SELECT tdata_timestamp FROM tdata WHERE item_id=4", "6000"}}},
       {"60.19, the macro conversion on", 60, 19, 0, false, {{"SELECT message FROM event_cfg WHERE event_code=100000", "a%(nl)b"}}},
   };
   // Built once per engine as the yardstick for the cases below, while each case upgrades a
   // database of its own.
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   for (const Major60ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      UpgradeFixture fixture{c.major, c.minor, {}, {}, ""};
      fixture.singleTablePerfData = c.singleTablePerfData;
      build(db, fixture);
      if (c.perObjectTables)
         seedPerObjectTables(db);
      if (c.singleTablePerfData != 0)
      {
         ASSERT_TRUE(db.exec("INSERT INTO idata (item_id,idata_timestamp,idata_value) VALUES (3,5,'1')"));
         ASSERT_TRUE(db.exec("INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES (4,6,'t')"));
      }
      // The message reaches the database as a, backslash, n, b and not as a line break. The case
      // from 60.19 expects it back as a%(nl)b.
      seed(db, "event_cfg", {{"event_code", "100000"}, {"event_name", "'TEST'"}, {"message", "'a\\nb'"}});
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      // The cases start below 61.0, so the output has to show this crossing whatever minor they
      // began at.
      EXPECT_NE(result.output.find("Upgrading from version 60.38 to 61.0\n"), std::string::npos) << result.output;
      EXPECT_EQ(result.exitCode, 0) << result.output;
      EXPECT_EQ(version(db), "70.66") << result.output;
      expectValues(db, c.checks);
      // The order matters: contents are checked, then the tables dropped, then the schemas
      // compared. The fresh database was given no tables for nodes 100 and 101, so they must be
      // gone by then.
      if (c.perObjectTables)
      {
         expectValues(db, perObjectTableChecks());
         dropPerObjectTables(db);
      }
      EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
   }
}

// Raw values and both data layouts move to milliseconds; cache times 0 and 1 are markers and stay.
TEST_P(Major60UpgradeTest, CollectedDataTimesBecomeMilliseconds)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 7, {}, {}, ""});
   // The columns are item, last poll time and cache time, in seconds. Item 3 shows that 2 is
   // already a real time and becomes 2000, while items 1 and 2 keep the markers 0 and 1. Item 4
   // has a last poll time of 0, which stays 0 beside a cache time that is multiplied by 1000.
   const char *const raw[][3] = {{"1", "1700000000", "0"}, {"2", "1700000001", "1"}, {"3", "1700000002", "2"}, {"4", "0", "1700000003"}};
   for (const auto &r : raw)
      seed(db, "raw_dci_values", {{"item_id", r[0]}, {"last_poll_time", r[1]}, {"cache_timestamp", r[2]}});
   // The single tables get rows although the tables per node are filled too, so one run of the
   // step covers both layouts.
   ASSERT_TRUE(db.exec("INSERT INTO idata (item_id,idata_timestamp,idata_value) VALUES (3,1700000000,'1')"));
   ASSERT_TRUE(db.exec("INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES (4,1700000001,'t')"));
   seedPerObjectTables(db);
   // An index template of a higher number is still made, with the id in both places.
   ASSERT_TRUE(
       db.exec("INSERT INTO metadata (var_name,var_value) VALUES ('IDataIndexCreationCommand_1','CREATE INDEX idx_idata_%d_value ON "
               "idata_%d(idata_value)')"));
   runUntil(db, 60, 8);
   EXPECT_EQ(version(db), "60.8");
   expectValues(db,
                {{"SELECT last_poll_time FROM raw_dci_values WHERE item_id=1", "1700000000000"},
                 {"SELECT cache_timestamp FROM raw_dci_values WHERE item_id=1", "0"},
                 {"SELECT cache_timestamp FROM raw_dci_values WHERE item_id=2", "1"},
                 {"SELECT cache_timestamp FROM raw_dci_values WHERE item_id=3", "2000"},
                 {"SELECT last_poll_time FROM raw_dci_values WHERE item_id=4", "0"},
                 {"SELECT cache_timestamp FROM raw_dci_values WHERE item_id=4", "1700000003000"},
                 {"SELECT idata_timestamp FROM idata WHERE item_id=3", "1700000000000"},
                 {"SELECT tdata_timestamp FROM tdata WHERE item_id=4", "1700000001000"},
                 {"SELECT count(*) FROM metadata WHERE var_name IN ('IDataIndexCreationCommand_0','TDataIndexCreationCommand_0')", "0"}});
   expectValues(db, perObjectTableChecks());
   expectTablesTakeMilliseconds(db, {"idata_100", "tdata_100", "idata_101", "tdata_101"});
   // PostgreSQL lists its indexes in pg_indexes, SQLite in sqlite_master. A count of 2 means one
   // index for node 100 and one for node 101, so the id was filled in for both.
   const char *indexQuery = postgres() ? "SELECT count(*) FROM pg_indexes WHERE indexname IN ('idx_idata_100_value','idx_idata_101_value')"
                                       : "SELECT count(*) FROM sqlite_master WHERE name IN ('idx_idata_100_value','idx_idata_101_value')";
   EXPECT_EQ(db.queryValue(indexQuery), "2");
   // The new single-table key holds two rows of one item at different times, as milliseconds give them.
   EXPECT_TRUE(db.exec("INSERT INTO idata (item_id,idata_timestamp) VALUES (3,1700000000001)"));
}

// PostgreSQL's background upgrades still expect the old layout: the step stops and nothing of it stays.
TEST_P(Major60UpgradeTest, PendingBackgroundUpgradesHoldPostgresAt60_7)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 7, {}, {}, ""});
   seed(db, "raw_dci_values", {{"item_id", "1"}, {"last_poll_time", "1700000000"}, {"cache_timestamp", "5"}});
   // An UPDATE that matches no row is no error in SQL, so the fixture must already hold this
   // variable for the line to have an effect.
   ASSERT_TRUE(db.exec("UPDATE metadata SET var_value='2B0009' WHERE var_name='PendingOnlineUpgrades'"));
   std::string output = runUntil(db, 60, 8);
   const std::string refusal = "Pending background upgrades (\"ovdbmgr background-upgrade\") must be completed before this step.\n";
   if (postgres())
   {
      // The refusal and the rollback line are searched as one text, so nothing may be printed
      // between them.
      EXPECT_NE(output.find(refusal + "Rolling back last stage due to upgrade errors...\n"), std::string::npos) << output;
      EXPECT_EQ(version(db), "60.7");
      // A time still in seconds and a conversion function that does not exist show that neither
      // data nor schema changes were left behind.
      EXPECT_EQ(db.queryValue("SELECT last_poll_time FROM raw_dci_values WHERE item_id=1"), "1700000000");
      EXPECT_EQ(db.queryValue("SELECT count(*) FROM pg_proc WHERE proname='ms_to_timestamptz'"), "0");
   }
   else
   {
      // The same variable has no effect on SQLite: the step prints no refusal and completes.
      EXPECT_EQ(output.find(refusal), std::string::npos) << output;
      EXPECT_EQ(version(db), "60.8");
   }
}

TEST_P(Major60UpgradeTest, PostgresGetsTheTimeConversionFunctions)
{
   if (!postgres())
      GTEST_SKIP() << "PostgreSQL only";
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 7, {}, {}, ""});
   runUntil(db, 60, 8);
   // 1700000000 seconds are 2023-11-14 22:13:20 UTC, and the last three digits are the
   // milliseconds. The first comparison is made inside the server, which gives true as "t", so the
   // session's time zone cannot change the text; "+00" fixes the zone of the literals.
   expectValues(db, {{"SELECT ms_to_timestamptz(1700000000123) = timestamptz '2023-11-14 22:13:20.123+00'", "t"},
                     {"SELECT timestamptz_to_ms(timestamptz '2023-11-14 22:13:20.123+00')", "1700000000123"}});
}

TEST_P(Major60UpgradeTest, ParserRulesGetGuidsAndKeepTheirOwn)
{
   struct Case
   {
      const char *name;
      const char *syslog;  // null: no row
      const char *windows; // null: no row
      std::vector<Check> checks;
      const char *output;
   };
   // The three rules stand for no guid, a guid to keep and an empty element without one. The
   // comment between them is there to be seen disappearing when the text is parsed and written
   // again.
   const char *rules = "<parser><rules><rule><match>a</match></rule><!-- note --><rule guid=\"kept-guid\"><match>b</match></rule>"
                       "<rule/></rules></parser>";
   const char *guidsInSyslog = "SELECT var_value FROM config_clob WHERE var_name='SyslogParser'";
   // A definition without rules gains no guid but is still written back, now indented with tabs.
   // One that does not parse stays as it was, and the version moves on to 60.9 all the same, with
   // a message printed.
   const Case cases[] = {
       {"rules with and without a guid", rules, nullptr, {}, nullptr},
       {"no rules element", "<parser><macros/></parser>", nullptr, {{guidsInSyslog, "<parser>\n\t<macros />\n</parser>\n"}}, nullptr},
       {"a definition that does not parse",
        nullptr,
        "<parser><rules>",
        {{"SELECT var_value FROM config_clob WHERE var_name='WindowsEventParser'", "<parser><rules>"}},
        "Failed to load XML. Ignore \"WindowsEventParser\" log parsed\n"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{60, 8, {}, {}, ""});
      // The definition goes between single quotes unchanged, so the texts of the cases must not
      // contain one.
      if (c.syslog != nullptr)
         seed(db, "config_clob", {{"var_name", "'SyslogParser'"}, {"var_value", std::string("'") + c.syslog + "'"}});
      if (c.windows != nullptr)
         seed(db, "config_clob", {{"var_name", "'WindowsEventParser'"}, {"var_value", std::string("'") + c.windows + "'"}});
      std::string output = runUntil(db, 60, 9);
      EXPECT_EQ(version(db), "60.9") << output;
      expectValues(db, c.checks);
      if (c.output != nullptr)
      {
         EXPECT_NE(output.find(c.output), std::string::npos) << output;
      }
      // This compares pointers, not text. The first case holds the very pointer rules, and the
      // guid checks below apply to that definition alone.
      if (c.syslog != rules)
         continue;
      std::string text = db.queryValue(guidsInSyslog);
      // The pattern wants the closing bracket directly after the guid. It therefore fits the first
      // rule, but not the empty one, which is written with a space and a slash, nor kept-guid,
      // which is not made of hexadecimal groups.
      std::regex generated("<rule guid=\"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\">");
      // The distance from the first match to the end iterator is the number of matches. The
      // iterator keeps a pointer to the pattern, so the pattern comes in by reference; a temporary
      // given by the caller lives until the call is over.
      auto count = [&text](const std::regex &pattern)
      { return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()); };
      EXPECT_EQ(count(generated), 1) << text;
      // 36 characters are 32 hexadecimal digits and 4 hyphens.
      EXPECT_EQ(count(std::regex("<rule guid=\"[0-9a-f-]{36}\" />")), 1) << text;
      EXPECT_EQ(count(std::regex("<rule guid=\"kept-guid\">")), 1) << text;
      EXPECT_EQ(text.find("<!--"), std::string::npos) << "the default parse drops comments: " << text;
      EXPECT_NE(text.find("<parser>\n\t<rules>\n\t\t<rule guid="), std::string::npos) << text;
   }
}

// Each grant adds its bit only where the bit is clear (and, for bit 24, where the bit of value 2 is set), to group 1073741825 only.
TEST_P(Major60UpgradeTest, RightsAreGrantedOnceWhereClear)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 14, {}, {}, ""});
   struct Row
   {
      int object, user;
      const char *before, *after;
   };
   // Bit 24 is 16777216 and bit 25 is 33554432. Object 1 holds 2 and gains both: 2 + 16777216 +
   // 33554432 = 50331650. Object 3 holds 1, so bit 24 is withheld and 33554433 results. Objects 4
   // and 5 have nothing to gain, and object 6 belongs to another user.
   const Row rows[] = {
       {1, 1073741825, "2", "50331650"},        {2, 1073741825, "16777218", "50331650"}, {3, 1073741825, "1", "33554433"},
       {4, 1073741825, "33554432", "33554432"}, {5, 1073741825, "50331650", "50331650"}, {6, 7, "2", "2"},
   };
   for (const Row &r : rows)
      ASSERT_TRUE(db.exec("INSERT INTO acl (object_id,user_id,access_rights) VALUES (" + std::to_string(r.object) + "," +
                          std::to_string(r.user) + "," + r.before + ")"));
   // 2251799813685249 is 2^51 + 1, and the expected 6755399441055745 is 2^52 + 2^51 + 1. Bit 51
   // was set already and must not be added again, as the sum would carry into bit 52.
   seed(db, "user_groups", {{"id", "1073741825"}, {"name", "'Admins'"}, {"system_access", "2251799813685249"}});
   seed(db, "user_groups", {{"id", "1073741824"}, {"name", "'Everyone'"}, {"system_access", "1"}});
   runUntil(db, 60, 25);
   EXPECT_EQ(version(db), "60.25");
   for (const Row &r : rows)
      EXPECT_EQ(db.queryValue("SELECT access_rights FROM acl WHERE object_id=" + std::to_string(r.object)), r.after)
          << "object " << r.object;
   expectValues(db, {{"SELECT system_access FROM user_groups WHERE id=1073741825", "6755399441055745"},
                     {"SELECT system_access FROM user_groups WHERE id=1073741824", "1"}});
}

// Two notations are rewritten: an escape such as \n becomes %(nl), and a reference such as %(v)
// becomes %(in:v). Rows that must stay as they are sit beside those that change, so a condition
// that is too wide shows.
TEST_P(Major60UpgradeTest, StoredTextsTakeTheBracketedMacros)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 26, {}, {}, ""});
   // Texts with a backslash but no "%(": found only where the backslash search has its own escape character.
   seed(db, "event_cfg", {{"event_code", "100000"}, {"event_name", "'A'"}, {"message", "'Down\\nnow'"}});
   seed(db, "event_cfg", {{"event_code", "100001"}, {"event_name", "'B'"}, {"message", "'Value %(v)'"}});
   seed(db, "event_cfg", {{"event_code", "100002"}, {"event_name", "'C'"}, {"message", "'50% done'"}});
   // The NULL message must stay NULL while the key in the same row changes from \t to %(tab).
   seed(db, "event_policy", {{"rule_id", "1"}, {"rule_guid", "'r1'"}, {"alarm_message", "NULL"}, {"alarm_key", "'k\\tey'"}});
   // Both rows share the rule and the key and differ in action_id, and both have to change. The
   // stored key has two backslashes and ends with one.
   for (const char *action : {"1", "2"})
      seed(db, "policy_action_list", {{"rule_id", "1"}, {"action_id", action}, {"timer_key", "'t\\\\k'"}});
   // For packages a leading @ decides: the command of package 1 is converted, and the same text
   // without it in package 2 keeps its \n. The two ap_common rows below show the same split
   // between flags 1 and 2.
   seed(db, "agent_pkg", {{"pkg_id", "1"}, {"command", "'@run\\nnow'"}});
   seed(db, "agent_pkg", {{"pkg_id", "2"}, {"command", "'run\\nnow'"}});
   seed(db, "ap_common", {{"guid", "'5b1f2a36-2d6e-4c6b-9c55-0d7f8a1b2c3d'"}, {"flags", "1"}, {"file_content", "'a\\nb'"}});
   seed(db, "ap_common", {{"guid", "'6c2f3b47-3e7f-4d7c-8d66-1e8f9b2c3d4e'"}, {"flags", "2"}, {"file_content", "'a\\nb'"}});
   seed(db, "object_properties", {{"object_id", "9"}, {"comments_source", "'See %(link)'"}});
   runUntil(db, 60, 27);
   EXPECT_EQ(version(db), "60.27");
   expectValues(db, {{"SELECT message FROM event_cfg WHERE event_code=100000", "Down%(nl)now"},
                     {"SELECT message FROM event_cfg WHERE event_code=100001", "Value %(in:v)"},
                     {"SELECT message FROM event_cfg WHERE event_code=100002", "50% done"},
                     {"SELECT alarm_message FROM event_policy WHERE rule_id=1", "<null>"},
                     {"SELECT alarm_key FROM event_policy WHERE rule_id=1", "k%(tab)ey"},
                     {"SELECT count(*) FROM policy_action_list WHERE timer_key='t\\k'", "2"},
                     {"SELECT command FROM agent_pkg WHERE pkg_id=1", "@run%(nl)now"},
                     {"SELECT command FROM agent_pkg WHERE pkg_id=2", "run\\nnow"},
                     {"SELECT file_content FROM ap_common WHERE flags=1", "a%(nl)b"},
                     {"SELECT file_content FROM ap_common WHERE flags=2", "a\\nb"},
                     {"SELECT comments_source FROM object_properties WHERE object_id=9", "See %(in:link)"}});
}

TEST_P(Major60UpgradeTest, SoftwarePackagesAreKeyedByPackageId)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 27, {}, {}, ""});
   seed(db, "software_inventory", {{"node_id", "1"}, {"name", "'editor'"}, {"version", "'1.2'"}});
   runUntil(db, 60, 28);
   // The identifier joins name, version and user with bars. The seeded row names no user, so it
   // ends with a bar.
   EXPECT_EQ(db.queryValue("SELECT package_id FROM software_inventory WHERE node_id=1"), "editor|1.2|");
   // The same package of another user is a row of its own under the new key.
   EXPECT_TRUE(db.exec("INSERT INTO software_inventory (node_id,name,version,user_name,package_id,install_date) VALUES "
                       "(1,'editor','1.2','ann','editor|1.2|ann',0)"));
}

// Written again at 60.30 -> 60.31 with the dialect's 64-bit type (bigint on both engines); index templates 0 go.
TEST_P(Major60UpgradeTest, DataTableTemplatesAreWrittenAgain)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{60, 30, {}, {}, ""});
   // The row is there so that the step has something to delete; its text plays no part.
   ASSERT_TRUE(db.exec("INSERT INTO metadata (var_name,var_value) VALUES ('IDataIndexCreationCommand_0','x')"));
   runUntil(db, 60, 31);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='IDataTableCreationCommand'",
                      "CREATE TABLE idata_%d (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) "
                      "null,raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))"},
                     {"SELECT count(*) FROM metadata WHERE var_name='TDataTableCreationCommand_0'", "1"},
                     {"SELECT count(*) FROM metadata WHERE var_name='IDataIndexCreationCommand_0'", "0"}});
}

// Rule actions are numbered in the order of the dialect's statement: row identifiers on SQLite, (rule_id, action_id) on PostgreSQL.
TEST_P(Major53UpgradeTest, RuleActionsAreNumberedWhenTheBackPortRuns)
{
   struct Case
   {
      const char *name;
      SchemaLevels levels;
      bool numbered;
   };
   // Level 21 marks the numbering as done in major 52 already. Without a level, or at 20, the step
   // numbers the rows and records 21.
   const Case cases[] = {{"no level for major 52", {}, true}, {"level 20", {{52, 20}}, true}, {"level 21", {{52, 21}}, false}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{53, 6, c.levels, {}, ""});
      for (const char *const *row : {std::array<const char *, 2>{"2", "1"}.data(), std::array<const char *, 2>{"1", "2"}.data(),
                                     std::array<const char *, 2>{"1", "1"}.data()})
         ASSERT_TRUE(
             db.exec(std::string("INSERT INTO policy_action_list (rule_id,action_id,active) VALUES (") + row[0] + "," + row[1] + ",'1')"));
      runUntil(db, 53, 7);
      EXPECT_EQ(version(db), "53.7");
      // With the numbering skipped there is no column record_id, so the query must fail, and the
      // level stays as the fixture set it.
      if (!c.numbered)
      {
         expectValues(db, {{"SELECT count(record_id) FROM policy_action_list", "<error>"},
                           {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.52'", "21"}});
         continue;
      }
      // SQLite is expected to give the pairs (2,1), (1,2), (1,1) the numbers 1, 2, 3. PostgreSQL
      // sorts by rule and action first, so (1,1), (1,2), (2,1) get 1, 2, 3 there.
      const char *expected[] = {postgres() ? "3" : "1", "2", postgres() ? "1" : "3"};
      EXPECT_EQ(db.queryValue("SELECT record_id FROM policy_action_list WHERE rule_id=2 AND action_id=1"), expected[0]);
      EXPECT_EQ(db.queryValue("SELECT record_id FROM policy_action_list WHERE rule_id=1 AND action_id=2"), expected[1]);
      EXPECT_EQ(db.queryValue("SELECT record_id FROM policy_action_list WHERE rule_id=1 AND action_id=1"), expected[2]);
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.52'", "21"},
                        {"SELECT var_value FROM metadata WHERE var_name='PostgreSQL.SkipPrimaryKeyUpdate'", postgres() ? "1" : "<none>"}});
      // Number 2 is taken on both engines, so the row is refused although its pair of rule and
      // action is unused.
      EXPECT_FALSE(db.exec("INSERT INTO policy_action_list (rule_id,action_id,active,record_id) VALUES (1,9,'1',2)")) << "the new key";
   }
}

// The other three back-ports: done below their level, skipped at it.
TEST_P(Major53UpgradeTest, BackPortsFollowTheLevelOfMajor52)
{
   struct Case
   {
      const char *name;
      SchemaLevels levels;
      const char *created, *renamed;
   };
   // Level 19 is below the back-ports, so they run; level 24 is past them. The last case has no
   // level for major 52, yet the one for major 60 is enough to skip them.
   const Case cases[] = {{"left major 52 at 52.19", {{52, 19}}, "1", "Topology.RoutingTable.UpdateInterval"},
                         {"left major 52 at 52.24", {{52, 24}}, "0", "Topology.RoutingTableUpdateInterval"},
                         {"a later major's level only", {{60, 38}}, "0", "Topology.RoutingTableUpdateInterval"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{53, 7, c.levels, {}, ""});
      // The value 300 marks this row, so that it can be found afterwards under its old or its new
      // name.
      seed(db, "config", {{"var_name", "'Topology.RoutingTableUpdateInterval'"}, {"var_value", "'300'"}});
      runUntil(db, 53, 11);
      EXPECT_EQ(version(db), "53.11");
      for (const char *name : {"Topology.RoutingTable.MaxSize", "Client.EnableWelcomePage"})
         EXPECT_EQ(db.queryValue(std::string("SELECT count(*) FROM config WHERE var_name='") + name + "'"), c.created) << name;
      EXPECT_EQ(db.queryValue("SELECT var_name FROM config WHERE var_value='300'"), c.renamed);
   }
}

// The TEST_P bodies run through these lines, once per engine. EngineName makes the engine part of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, Major60UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, Major53UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
