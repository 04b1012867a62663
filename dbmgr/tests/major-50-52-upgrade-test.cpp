// The steps of majors 50 to 52 on real fixtures: the undo rows build a
// database at each of their versions.
#include "upgrade-fixture.h"
#include <dbmgr.h>

namespace
{
class Major50To52UpgradeTest : public testing::TestWithParam<Engine>
{
};

// The first version of each major: every undo row of the three applies on top of those of the newer majors.
TEST_P(Major50To52UpgradeTest, FixturesBuildAtTheStartOfEachMajor)
{
   for (int32_t major : {50, 51, 52})
   {
      FreshDatabase db(GetParam());
      EXPECT_EQ(BuildUpgradeFixture(db, UpgradeFixture{major, 0, LevelsOfOlderMajors(major), {}, ""}), "") << major;
      EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'"), std::to_string(major));
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major50To52UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
