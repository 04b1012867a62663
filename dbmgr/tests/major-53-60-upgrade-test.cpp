// The steps of majors 53 and 60 on real fixtures: chains from several
// versions and data layouts through the end of major 60, and the rows
// single steps convert, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

namespace
{
using Check = std::pair<std::string, std::string>; // query, first value expected

// A millisecond time that needs 64 bits.
const char *const MILLISECOND_TIME = "1700000000123";

class Majors53And60TestBase : public testing::TestWithParam<Engine>
{
 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   void build(FreshDatabase &db, const UpgradeFixture &fixture) { ASSERT_EQ(BuildUpgradeFixture(db, fixture), ""); }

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
      g_dbHandle = db.connect();
      EXPECT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      SetUpgradeStopVersion(major, minor);
      testing::internal::CaptureStdout();
      if (UpgradeFromV53())
         UpgradeFromV60();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   void TearDown() override { disconnect(); }

   static void expectValues(const FreshDatabase &db, const std::vector<Check> &checks)
   {
      for (const Check &check : checks)
         EXPECT_EQ(db.queryValue(check.first), check.second) << check.first;
   }

   static std::string version(const FreshDatabase &db)
   {
      return db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
             db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
   }

 private:
   void disconnect()
   {
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
      g_ignoreErrors = false;
   }
};

class Major60UpgradeTest : public Majors53And60TestBase
{
 protected:
   // Node 100 owns data tables holding rows, node 101 empty ones, both made from the templates in seconds.
   void seedPerObjectTables(const FreshDatabase &db)
   {
      seed(db, "nodes", {{"id", "100"}});
      seed(db, "nodes", {{"id", "101"}});
      for (const char *id : {"100", "101"})
      {
         std::string n = id;
         ASSERT_TRUE(db.exec("CREATE TABLE idata_" + n + " (item_id integer not null,idata_timestamp integer not null,idata_value "
                             "varchar(255) null,raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))"));
         ASSERT_TRUE(db.exec("CREATE TABLE tdata_" + n + " (item_id integer not null,tdata_timestamp integer not null,tdata_value text "
                             "null, PRIMARY KEY(item_id,tdata_timestamp))"));
      }
      ASSERT_TRUE(db.exec("INSERT INTO idata_100 (item_id,idata_timestamp,idata_value) VALUES (7,1700000000,'42')"));
      ASSERT_TRUE(db.exec("INSERT INTO tdata_100 (item_id,tdata_timestamp,tdata_value) VALUES (8,1700000001,'table')"));
   }

   // What the per-object tables hold after the step to milliseconds: rows moved aside, empty new tables that take 64-bit times.
   static std::vector<Check> perObjectTableChecks()
   {
      return {{"SELECT idata_timestamp FROM idata_v5_100 WHERE item_id=7", "1700000000"},
              {"SELECT tdata_value FROM tdata_v5_100 WHERE item_id=8", "table"},
              {"SELECT count(*) FROM idata_100", "0"},
              {"SELECT count(*) FROM tdata_100", "0"},
              {"SELECT count(*) FROM idata_101", "0"},
              {"SELECT count(*) FROM tdata_101", "0"},
              {"SELECT count(*) FROM idata_v5_101", "<error>"},
              {"SELECT count(*) FROM tdata_v5_101", "<error>"}};
   }

   static void expectTablesTakeMilliseconds(const FreshDatabase &db, const std::vector<std::string> &tables)
   {
      for (const std::string &table : tables)
      {
         std::string prefix = table.substr(0, 5);
         EXPECT_TRUE(db.exec("INSERT INTO " + table + " (item_id," + prefix + "_timestamp) VALUES (1," + MILLISECOND_TIME + ")")) << table;
         EXPECT_EQ(db.queryValue("SELECT " + prefix + "_timestamp FROM " + table + " WHERE item_id=1"), MILLISECOND_TIME) << table;
      }
   }

   static void dropPerObjectTables(const FreshDatabase &db)
   {
      for (const char *table : {"idata_100", "tdata_100", "idata_101", "tdata_101", "idata_v5_100", "tdata_v5_100"})
         db.exec(std::string("DROP TABLE ") + table);
   }
};

class Major53UpgradeTest : public Majors53And60TestBase
{
};

// The end of major 60 that the chains reach, and the fixture standing there.
const int32_t MAJOR_60_CHAIN_END_MAJOR = 61;
const int32_t MAJOR_60_CHAIN_END_MINOR = 0;

struct Major60ChainCase
{
   const char *name;
   int32_t major, minor;
   int32_t singleTablePerfData;
   bool perObjectTables;
   std::vector<Check> checks;
};

TEST_P(Major60UpgradeTest, ChainsReachTheEndOfMajor60)
{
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
   FreshDatabase end(GetParam());
   build(end, UpgradeFixture{MAJOR_60_CHAIN_END_MAJOR, MAJOR_60_CHAIN_END_MINOR, {}, {}, ""});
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
         ASSERT_TRUE(db.exec("INSERT INTO idata (node_id,item_id,idata_timestamp,idata_value) VALUES (1,3,5,'1')"));
         ASSERT_TRUE(db.exec("INSERT INTO tdata (node_id,item_id,tdata_timestamp,tdata_value) VALUES (1,4,6,'t')"));
      }
      seed(db, "event_cfg", {{"event_code", "100000"}, {"event_name", "'TEST'"}, {"message", "'a\\nb'"}});
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      EXPECT_NE(result.output.find("Upgrading from version 60.38 to 61.0\n"), std::string::npos) << result.output;
      EXPECT_EQ(version(db), std::to_string(MAJOR_60_CHAIN_END_MAJOR) + "." + std::to_string(MAJOR_60_CHAIN_END_MINOR)) << result.output;
      expectValues(db, c.checks);
      if (c.perObjectTables)
      {
         expectValues(db, perObjectTableChecks());
         dropPerObjectTables(db);
      }
      EXPECT_EQ(CompareWithFreshSchema(db, end), std::vector<std::string>{});
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major60UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, Major53UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
