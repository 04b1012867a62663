// Databases of every old major, upgraded by the program itself to the
// current schema (with the background upgrades it leaves pending done),
// must equal a fresh init with nothing but the tables the upgrade keeps:
// the whole chain from the oldest version that has steps, from each entry
// into the later majors, and from the points of major 40 where its
// back-ports and the business service conversion stand.
#include "upgrade-fixture.h"
#include <dbmgr.h>

namespace oldversionchains
{
namespace
{
struct StartVersion
{
   const char *name;
   int32_t major, minor;
   SchemaLevels levels;
   int32_t singleTablePerfData;
};

std::vector<StartVersion> StartVersions()
{
   return {
       {"From21_1", 21, 1, {}, -1},
       {"From22_0", 22, 0, LevelsOfOlderMajors(22), -1},
       {"From30_0PerObjectTables", 30, 0, LevelsOfOlderMajors(30), 0},
       {"From30_0SingleTable", 30, 0, LevelsOfOlderMajors(30), 1},
       {"From31_0", 31, 0, LevelsOfOlderMajors(31), 0},
       {"From36_0", 36, 0, LevelsOfOlderMajors(36), 0},
       {"From40_0CreatedAt40", 40, 0, {}, 0},
       {"From40_47", 40, 47, LevelsOfOlderMajors(40), 0},
       {"From40_55", 40, 55, LevelsOfOlderMajors(40), 0},
       {"From40_69", 40, 69, LevelsOfOlderMajors(40), 0},
       {"From40_88", 40, 88, LevelsOfOlderMajors(40), 0},
       {"From50_0", 50, 0, LevelsOfOlderMajors(50), 0},
       {"From60_0SingleTable", 60, 0, LevelsOfOlderMajors(60), 1},
       {"From70_0", 70, 0, LevelsOfOlderMajors(70), 0},
       {"From70_0CreatedAt70", 70, 0, {}, 0},
   };
}

class OldVersionChainTest : public testing::TestWithParam<std::tuple<Engine, StartVersion>>
{
};

TEST_P(OldVersionChainTest, ReachesTheFreshSchema)
{
   const auto &[engine, start] = GetParam();
   FreshDatabase fresh(engine);
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   FreshDatabase db(engine);
   UpgradeFixture fixture{start.major, start.minor, start.levels, {}, ""};
   fixture.singleTablePerfData = start.singleTablePerfData;
   ASSERT_EQ(BuildUpgradeFixture(db, fixture), "");
   ToolResult result = RunTool({"-c", db.config(), "upgrade"});
   std::string stopped;
   // A step that needs the background upgrades done stops the run, as an operator sees it; they are run and the upgrade again.
   if (result.output.find("Pending background upgrades") != std::string::npos)
   {
      ToolResult background = RunTool({"-c", db.config(), "background-upgrade"});
      ASSERT_EQ(background.exitCode, 0) << background.output;
      stopped = result.output;
      result = RunTool({"-c", db.config(), "upgrade"});
   }
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_NE(result.output.find("Database upgrade succeeded\n"), std::string::npos) << result.output;
   EXPECT_EQ(result.output.find("Rolling back"), std::string::npos) << result.output;
   if (start.major <= 40)
      EXPECT_NE((stopped + result.output).find("Upgrading from version 40.103 to 41.0\n"), std::string::npos) << result.output;
   EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'"), "70");
   EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
   // Where the upgrade did not stop for them, the background upgrades still wait for the server or the operator.
   std::string pending = db.queryValue("SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'");
   if (pending.find_first_not_of(' ') != std::string::npos)
   {
      ToolResult background = RunTool({"-c", db.config(), "background-upgrade"});
      ASSERT_EQ(background.exitCode, 0) << background.output;
   }
   EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
}

std::string ChainName(const testing::TestParamInfo<std::tuple<Engine, StartVersion>> &info)
{
   return std::string(std::get<1>(info.param).name) + "_" + EngineName(testing::TestParamInfo<Engine>(std::get<0>(info.param), 0));
}

INSTANTIATE_TEST_SUITE_P(Chains, OldVersionChainTest,
                         testing::Combine(testing::Values(Engine::SQLite, Engine::PostgreSQL), testing::ValuesIn(StartVersions())), ChainName);
} // namespace
} // namespace oldversionchains
