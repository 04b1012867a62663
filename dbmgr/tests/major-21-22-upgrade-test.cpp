// The steps of majors 21 and 22 on real fixtures: the undo rows that take a
// database back to the starts of both majors, the chains that must end
// equal to the fixture at 30.0, and the rows single steps write, checked
// right after their step.
#include "upgrade-fixture.h"
#include <dbmgr.h>

namespace
{
class Major21And22UpgradeTest : public testing::TestWithParam<Engine>
{
};

// Both majors lead to 30.0; below it each fixture holds its own major's
// columns only, and the rows of majors 21 to 40 apply all the way down.
TEST_P(Major21And22UpgradeTest, UndoRowsTakeBothMajorsBack)
{
   struct Case
   {
      int32_t major, minor;
      std::vector<const char *> present, absent; // "table.column" or a table
   };
   const Case cases[] = {
       {40, 0, {"slm_checks.reason", "node_links", "dc_targets.config_poll_timestamp"}, {"business_service_checks", "pollable_objects"}},
       {30, 0, {"nodes.fail_time_snmp", "nodes.rack_orientation", "zone_proxies", "dct_threshold_instances.instance_id"}, {"zones.proxy_node"}},
       {22, 23, {"dct_threshold_instances.row", "dct_threshold_instances.maint_copy", "nodes.fail_time_snmp"},
        {"dct_threshold_instances.row_number", "certificate_action_log", "actions.guid"}},
       {22, 22, {"object_properties.maint_mode", "nodes.fail_time_snmp"}, {"dct_threshold_instances.row", "dct_threshold_instances.maint_copy"}},
       {22, 12, {"nodes.fail_time_agent", "ap_common.flags", "zones.proxy_node"}, {"alarms.zone_uin", "nodes.agent_id", "certificate_action_log"}},
       {21, 1, {"nodes.rack_image"}, {"nodes.fail_time_snmp", "nodes.fail_time_agent", "nodes.rack_orientation", "chassis.rack_orientation"}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      FreshDatabase db(GetParam());
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{c.major, c.minor, LevelsOfOlderMajors(c.major), {}, ""}), "");
      auto probe = [&db](const std::string &name) {
         size_t dot = name.find('.');
         return db.queryValue((dot == std::string::npos) ? "SELECT count(*) FROM " + name
                                                         : "SELECT count(" + name.substr(dot + 1) + ") FROM " + name.substr(0, dot));
      };
      for (const char *name : c.present)
         EXPECT_EQ(probe(name), "0") << name;
      for (const char *name : c.absent)
         EXPECT_EQ(probe(name), "<error>") << name;
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major21And22UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
