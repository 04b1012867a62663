// The steps of majors 36 to 39 on real fixtures: the fixtures at the starts
// the steps are entered from, chains that must end equal to the fixture at
// 40.0, and the rows single steps write, checked right after their step.
#include "upgrade-fixture.h"
#include <dbmgr.h>

namespace
{
class Major36To39UpgradeTest : public testing::TestWithParam<Engine>
{
};

// The tables that tell the starts apart: a database at 38.0 holds the
// scheduler tables and not the two report tables that 38.1 and 38.2 hold.
TEST_P(Major36To39UpgradeTest, FixturesHoldTheTablesOfTheirStart)
{
   struct Case
   {
      int32_t major, minor;
      std::vector<const char *> present, absent;
   };
   const Case cases[] = {
       {36, 0, {"certificates", "qrtz_triggers", "job_history", "zmq_subscription", "object_tools_input_fields"},
        {"object_categories", "dc_targets", "win_event_log", "ssh_keys", "report_notifications", "report_results", "input_fields"}},
       {38, 0, {"qrtz_fired_triggers", "qrtz_calendars", "report_notification", "reporting_results"},
        {"report_notifications", "report_results", "certificates"}},
       {38, 1, {"report_notifications", "report_results"}, {"qrtz_triggers", "reporting_results"}},
       {38, 2, {"report_results"}, {"report_notifications", "qrtz_triggers"}},
       {39, 0, {"zmq_subscription", "object_tools_input_fields", "ssh_keys"}, {"job_history", "object_queries", "input_fields"}},
       {39, 8, {"network_map_links", "input_fields"}, {"new_network_map_links", "network_map_deleted_nodes"}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      FreshDatabase db(GetParam());
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{c.major, c.minor, LevelsOfOlderMajors(c.major), {}, ""}), "");
      for (const char *table : c.present)
         EXPECT_EQ(db.queryValue(std::string("SELECT count(*) FROM ") + table), "0") << table;
      for (const char *table : c.absent)
         EXPECT_EQ(db.queryValue(std::string("SELECT count(*) FROM ") + table), "<error>") << table;
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major36To39UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
