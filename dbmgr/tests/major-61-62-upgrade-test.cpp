// The steps of majors 61 and 62 on real fixtures: chains from several
// versions to 70.62 that must end equal to a fresh schema, and the rows
// single steps write, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

namespace
{
using Check = std::pair<std::string, std::string>; // query, first value expected

class Major61UpgradeTest : public testing::TestWithParam<Engine>
{
 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   void build(FreshDatabase &db, const UpgradeFixture &fixture) { ASSERT_EQ(BuildUpgradeFixture(db, fixture), ""); }

   static void expectValues(const FreshDatabase &db, const std::vector<Check> &checks)
   {
      for (const Check &check : checks)
         EXPECT_EQ(db.queryValue(check.first), check.second) << check.first;
   }
};

// The undo rows take a fresh schema back to 61.0 and to 62.0, where the tables of the later steps do not exist yet.
TEST_P(Major61UpgradeTest, FixturesStandAtTheirVersion)
{
   struct Case
   {
      int32_t major, minor;
      std::vector<Check> checks;
   };
   const Case cases[] = {
       {61, 0, {{"SELECT count(*) FROM connection_history", "<error>"}, {"SELECT count(*) FROM event_forwarders", "<error>"}}},
       {62, 0, {{"SELECT count(*) FROM connection_history", "0"}, {"SELECT count(*) FROM event_forwarders", "<error>"}}},
       {62, 47, {{"SELECT count(*) FROM event_forwarders", "0"}, {"SELECT count(*) FROM package_deployment_jobs WHERE retry_count=0", "0"}}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, c.minor, {}, {}, ""});
      expectValues(db, c.checks);
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major61UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
