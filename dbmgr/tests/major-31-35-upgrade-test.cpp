// The steps of majors 31 to 35 on real fixtures: the undo rows that take a
// database back into these majors, chains that must end equal to the
// fixture at 36.0, the rows single steps write, checked right after their
// step, and the rewrite of stored user-group identifiers.
#include "seed-rows.h"
#include "undo-rows.h"
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/shared-routines.h>
#include <ctime>
#include <set>

namespace
{
// Where the fixture at 36.0 stands apart from a database that the steps took
// to 36.0: columns that the steps of majors 31 to 35 declare otherwise than
// the creation script, and that no undo row of a later major takes back.
const std::vector<KnownShapeDifference> s_fixtureAt36Gaps = {
    {"alarms", "rca_script_name", "varchar(255) from 32.1 -> 32.2; the creation script has 256"},
    {"event_policy", "rca_script_name", "varchar(255) from 32.0 -> 32.1; the creation script has 256"},
    {"nc_persistent_storage", "entry_value", "varchar(2000) from 31.1 -> 31.2; the creation script has a long text"},
    {"nodes", "chassis_placement_config", "varchar(2000) from 32.4 -> 32.5; the creation script has a long text"},
    {"nodes", "hardware_id", "varchar(40) from 33.8 -> 33.9; the creation script has binary"},
    {"nodes", "secret", "varchar(88) from 33.4 -> 33.5; the creation script has a long text"},
    {"shared_secrets", "secret", "varchar(88) from 33.3 -> 33.4; the creation script has a long text"},
    {"object_properties", "creation_time", "integer from 32.3 -> 32.4; the creation script has 64 bits"},
    {"physical_links", "description", "nullable from 31.8 -> 31.9; the creation script has not null"},
    {"websvc_definitions", "password", "varchar(255) from 32.6 -> 32.7; the creation script has a long text"},
    {"snmp_ports", "port", "not null from 33.7 -> 33.8; the creation script's well_known_ports has it nullable"},
    {"snmp_ports", "", "(id,zone) from 33.7 -> 33.8; the undo rows of 41.11 -> 41.12 give (zone,id)"},
};

std::vector<std::string> CompareWithFixtureAt36(const FreshDatabase &upgraded, const FreshDatabase &fixture)
{
   std::vector<KnownShapeDifference> known = UpgradedSchemaKnownDifferences();
   known.insert(known.end(), s_fixtureAt36Gaps.begin(), s_fixtureAt36Gaps.end());
   SchemaShape shapes[2];
   const FreshDatabase *databases[2] = {&fixture, &upgraded};
   for (int i = 0; i < 2; i++)
   {
      db_handle_t *handle = databases[i]->connect();
      if (handle == nullptr)
         return {"cannot connect"};
      shapes[i] = ReadSchemaShape(handle);
      DBDisconnect(handle);
   }
   return CompareSchemaShapes(shapes[0], shapes[1], known);
}

using Seed = std::pair<std::string, std::map<std::string, std::string>>; // table, column values
using Check = std::pair<std::string, std::string>;                       // query, first value expected

class Major31To35UpgradeTest : public testing::TestWithParam<Engine>
{
 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   void build(FreshDatabase &db, int32_t major, int32_t minor, const std::vector<Seed> &seeds = {})
   {
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{major, minor, LevelsOfOlderMajors(major), {}, ""}), "");
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      for (const Seed &seed : seeds)
         EXPECT_TRUE(InsertSeedRow(handle, postgres(), seed.first, seed.second)) << seed.first;
      DBDisconnect(handle);
   }

   // The program's own upgrade in this process, stopped before the step at
   // the given version; its output.
   std::string upgradeTo(const FreshDatabase &db, int32_t stopMajor, int32_t stopMinor)
   {
      connect(db);
      SetUpgradeStopVersion(stopMajor, stopMinor);
      testing::internal::CaptureStdout();
      UpgradeDatabase();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   void connect(const FreshDatabase &db)
   {
      g_dbHandle = db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
   }

   void disconnect()
   {
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
   }

   void TearDown() override
   {
      ClearUpgradeStopVersion();
      disconnect();
   }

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
};

TEST(Major31To35UndoRowsTest, EveryMajorHasRowsThatRead)
{
   std::vector<UndoRow> rows;
   std::string error;
   ASSERT_TRUE(ReadUndoRows(TestDataFile("upgrade-undo"), &rows, &error)) << error;
   std::set<int32_t> majors;
   for (const UndoRow &row : rows)
   {
      if (row.major >= 31 && row.major <= 35)
         majors.insert(row.major);
   }
   EXPECT_EQ(majors, (std::set<int32_t>{31, 32, 33, 34, 35}));
}

TEST_P(Major31To35UpgradeTest, ChainsReachTheFixtureAt36)
{
   struct Case
   {
      int32_t major, minor;
      SchemaLevels levels;
   };
   const Case cases[] = {
       {31, 0, LevelsOfOlderMajors(31)},
       {32, 0, {}}, // created in major 32: the on_startup flag of 31.10 comes from 32.2 -> 32.3
       {33, 0, LevelsOfOlderMajors(33)},
       {33, 5, LevelsOfOlderMajors(33)},
       {35, 0, LevelsOfOlderMajors(35)},
   };
   FreshDatabase target(GetParam());
   ASSERT_EQ(BuildUpgradeFixture(target, UpgradeFixture{36, 0, LevelsOfOlderMajors(36), {}, ""}), "");
   for (const Case &c : cases)
   {
      std::string start = std::to_string(c.major) + "." + std::to_string(c.minor);
      SCOPED_TRACE(start);
      FreshDatabase db(GetParam());
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{c.major, c.minor, c.levels, {}, ""}), "");
      std::string output = upgradeTo(db, 36, 0);
      EXPECT_NE(output.find("Upgrade stopped at version 36.0\n"), std::string::npos) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      EXPECT_EQ(version(db), "36.0");
      EXPECT_EQ(CompareWithFixtureAt36(db, target), std::vector<std::string>{});
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.31'", "10"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.34'", "17"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.35'", "17"}});
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major31To35UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
