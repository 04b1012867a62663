// The last steps of major 40, to 41.0, on real fixtures: chains through the
// program's engine that must end equal to the fixture at 41.0 and go on into
// major 41, the rows each step writes, checked right after it, and the
// responsible-user tags that only databases below level 16 of major 39 get.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>
#include <climits>

namespace major40last
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

const char *const MAJOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'";
const char *const MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";
const char *const LEVEL_39 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.39'";
const char *const LEVEL_40 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.40'";
const char *const ALLOWED_TAGS = "SELECT var_value FROM config WHERE var_name='Objects.ResponsibleUsers.AllowedTags'";
// The single quotes belong to the value, because seed values are written as SQL literals: text
// carries its own quotes and numbers go in bare. The checks expect plain results without them.
const char *const DUPLICATE_MAC_GUID = "'c19fbb37-98c9-43a5-90f2-7a54ba9116fa'";

// The two helpers differ in reach: runSteps stays in major 40's dispatcher, while runEngine can
// cross into major 41. The tests take their engine from GetParam().
class Major40LastUpgradeTest : public UpgradeStepTest
{
 protected:
   // Major 40's dispatcher, stopped before the step at 40.stopMinor; its output.
   std::string runSteps(const FreshDatabase &db, int32_t stopMinor, bool ignoreErrors = false)
   {
      // With a database at 40.101 and stopMinor 102, the step from 101 runs and the one from 102
      // does not. ignoreErrors stands for the -X option.
      return runUpgrade(db, UpgradeFromV40, 40, stopMinor, ignoreErrors);
   }

   // The upgrade command's engine, with every major's dispatcher, stopped at the version; its output.
   std::string runEngine(const FreshDatabase &db, int32_t stopMajor, int32_t stopMinor)
   {
      return runUpgrade(db, [] { return UpgradeDatabase(); }, stopMajor, stopMinor);
   }
};

// Both arguments are wrapped in single quotes but not escaped, so neither may hold a quote itself.
Seed Variable(const char *name, const char *value)
{
   return {"config", {{"var_name", std::string("'") + name + "'"}, {"var_value", std::string("'") + value + "'"}}};
}

// The column is a parameter because the table differs with the level of major 39: escalation_level
// before the tags exist, tag afterwards. The value goes in as given, so a level is passed as "2"
// and a tag as "'ops'" with its own quotes.
Seed ResponsibleUser(int objectId, int userId, const char *column, const std::string &value)
{
   return {"responsible_users", {{"object_id", std::to_string(objectId)}, {"user_id", std::to_string(userId)}, {column, value}}};
}

// Counting gives a value even if no row matches, so absence can be checked as "0". The condition
// is pasted in as it stands and is the whole WHERE clause, which lets callers use OR without outer
// brackets.
std::string CountOf(const std::string &table, const std::string &condition)
{
   return "SELECT count(*) FROM " + table + " WHERE " + condition;
}

struct ChainCase
{
   const char *name;
   SchemaLevels levels;
   const char *level39After;
   const char *allowedTagsRows; // the variable exists only where the tags were made here
};

TEST_P(Major40LastUpgradeTest, ChainsReachTheFixtureAt41_0)
{
   // The recorded levels decide whether the chain makes the tags. With no level at all, or with
   // major 39 at 15, that level ends at 16 and the variable is there once. Coming through major 39
   // ends at 17 without the variable, and a database that records just a level of 41 gets neither
   // the variable nor a level of 39.
   const ChainCase cases[] = {
       {"created at 40.0", {}, "16", "1"},
       {"came through 39", LevelsOfOlderMajors(40), "17", "0"},
       {"a later major only", {{41, INT32_MAX}}, "<none>", "0"},
       {"level 39 below the tags", {{39, 15}}, "16", "1"},
   };
   FreshDatabase target(GetParam());
   // One target serves all cases, although they end with different levels and with a variable that
   // is present in two of them. The comparison below must still come out empty each time, so those
   // rows have to be checked by value as well.
   build(target, UpgradeFixture{41, 0, LevelsOfOlderMajors(41), {}, ""});
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, 88, c.levels, {}, ""});
      std::string output = runEngine(db, 41, 0);
      EXPECT_NE(output.find("Upgrading from version 40.88 to 40.89\n"), std::string::npos) << output;
      EXPECT_NE(output.find("Upgrading from version 40.103 to 41.0\nUpgrade stopped at version 41.0\n"), std::string::npos) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      EXPECT_EQ(CompareWithFreshSchema(db, target), std::vector<std::string>{});
      // Major 40's last minor stays behind as its level: the move from 40.103 to 41.0 takes the
      // minor back to 0, and 103 is recorded under SchemaVersionLevel.40.
      expectValues(db, {{MAJOR, "41"},
                        {MINOR, "0"},
                        {LEVEL_40, "103"},
                        {LEVEL_39, c.level39After},
                        {CountOf("config", "var_name='Objects.ResponsibleUsers.AllowedTags'"), c.allowedTagsRows}});
   }
}

// The engine hands the database to major 41's dispatcher, which runs its first step.
TEST_P(Major40LastUpgradeTest, LastStepHandsOverToMajor41)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{40, 103, {}, {}, ""});
   std::string output = runEngine(db, 41, 1);
   EXPECT_NE(output.find("Upgrading from version 40.103 to 41.0\nUpgrading from version 41.0 to 41.1\nUpgrade stopped at version 41.1\n"),
             std::string::npos)
       << output;
   expectValues(db, {{MAJOR, "41"}, {MINOR, "1"}, {LEVEL_40, "103"}});
}

TEST_P(Major40LastUpgradeTest, StepsWriteTheirRows)
{
   FreshDatabase db(GetParam());
   // The seeds set rows that must change beside rows that must not. Item 1 holds {instance} twice,
   // so replacing just the first one would show; item 2 already has the new form, item 3 has
   // nothing around it and item 4 has no settings. Event 900 shares the GUID and event 901 the
   // message of event 119, so a step that tests one of the two alone would alter a wrong row. The
   // table in the fixture's statement list is there to be dropped.
   build(db,
         UpgradeFixture{40, 88, LevelsOfOlderMajors(40), {"CREATE TABLE zmq_subscription (object_id integer not null, PRIMARY KEY(object_id))"}, ""},
         {{"event_policy", {{"rule_id", "5"}}},
          {"policy_action_list", {{"rule_id", "5"}, {"action_id", "1"}, {"timer_delay", "30"}, {"snooze_time", "0"}}},
          {"items", {{"item_id", "1"}, {"perftab_settings", "'<a>{instance}</a><b>{instance}</b>'"}}},
          {"items", {{"item_id", "2"}, {"perftab_settings", "'<a>{instance-name}</a>'"}}},
          {"items", {{"item_id", "3"}, {"perftab_settings", "'{instance}'"}}},
          {"items", {{"item_id", "4"}}},
          {"dc_tables", {{"item_id", "5"}}},
          {"websvc_definitions", {{"id", "6"}}},
          {"business_service_checks", {{"id", "7"}, {"service_id", "9"}}},
          {"alarms", {{"alarm_id", "8"}, {"last_change_time", "1700000000"}}},
          Variable("ICMP.PingTmeout", "1500"),
          {"config", {{"var_name", "'Objects.StatusPollingInterval'"}, {"need_server_restart", "1"}}},
          {"config", {{"var_name", "'SNMP.Codepage'"}, {"data_type", "'I'"}}},
          // Only the template of the duplicate MAC address with the missing blank is corrected.
          {"event_cfg", {{"event_code", "119"}, {"event_name", "'A'"}, {"guid", DUPLICATE_MAC_GUID}, {"message", "'Duplicate MAC address found (%1on %2)'"}}},
          {"event_cfg", {{"event_code", "900"}, {"event_name", "'B'"}, {"guid", DUPLICATE_MAC_GUID}, {"message", "'MAC %1 twice (%2)'"}}},
          {"event_cfg", {{"event_code", "901"}, {"event_name", "'C'"}, {"guid", "'other'"}, {"message", "'Duplicate MAC address found (%1on %2)'"}}}});
   std::string output = runSteps(db, 102);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   // The answer "<error>" is the wanted one for what a step removes: a count over a missing column
   // or table makes the query itself fail. Several checks follow a seeded value to its new place:
   // last_change_time 1700000000 of alarm 8 must turn up in last_state_change_time, service_id 9
   // of check 7 in prototype_service_id, and 1500 under the corrected name ICMP.PingTimeout, with
   // the old name gone.
   expectValues(db, {{MINOR, "102"},
                     {CountOf("event_cfg", "event_code IN (125,126,127,128,129,130) AND flags=1"), "6"},
                     {"SELECT message FROM event_cfg WHERE event_code=125", "Notification channel %1 is down"},
                     {"SELECT severity FROM event_cfg WHERE event_code=125", "3"},
                     {"SELECT description FROM event_cfg WHERE event_code=126",
                      "Generated when notification channel passes health check.\r\nParameters:\r\n   1) Notification channel name\r\n"
                      "   2) Notification channel driver name\r\n"},
                     {"SELECT description FROM event_cfg WHERE event_code=129",
                      "Generated when agent monitored file is deleted.\r\nParameters:\r\n   1) Path to deleted file"},
                     // The two rules take the numbers after the highest one.
                     {CountOf("event_policy", "rule_id=6 AND rule_guid='96061edf-a46f-407a-a049-a55fa1ffb7e8' AND alarm_severity=5"), "1"},
                     {CountOf("event_policy", "rule_id=7 AND rule_guid='75640293-d630-4bfc-9b5e-9655cf59fd00' AND alarm_severity=6"), "1"},
                     {CountOf("event_policy", "rule_id IN (6,7) AND flags=7944 AND alarm_message='%m' AND "
                                              "alarm_key='NOTIFICATION_CHANNEL_DOWN_%1' AND alarm_timeout_event=43"),
                      "2"},
                     {CountOf("policy_event_list", "(rule_id=6 AND event_code=125) OR (rule_id=7 AND event_code=126)"), "2"},
                     {"SELECT timer_delay FROM policy_action_list WHERE rule_id=5", "30"},
                     {"SELECT snooze_time FROM policy_action_list WHERE rule_id=5", "0"},
                     {CountOf("policy_action_list", "timer_delay='30' AND snooze_time='0'"), "1"},
                     {"SELECT count(timer_delay_text) FROM policy_action_list", "<error>"},
                     {"SELECT perftab_settings FROM items WHERE item_id=1", "<a>{instance-name}</a><b>{instance-name}</b>"},
                     {"SELECT perftab_settings FROM items WHERE item_id=2", "<a>{instance-name}</a>"},
                     {"SELECT perftab_settings FROM items WHERE item_id=3", "{instance-name}"},
                     {"SELECT perftab_settings FROM items WHERE item_id=4", "<null>"},
                     {"SELECT var_value FROM config WHERE var_name='BusinessServices.Check.AutobindClassFilter'",
                      "AccessPoint,Cluster,Interface,NetworkService,Node"},
                     {"SELECT units FROM config WHERE var_name='Objects.AutobindPollingInterval'", "seconds"},
                     {"SELECT need_server_restart FROM config WHERE var_name='Objects.StatusPollingInterval'", "0"},
                     {"SELECT data_type FROM config WHERE var_name='SNMP.Codepage'", "S"},
                     {"SELECT http_request_method FROM websvc_definitions WHERE id=6", "0"},
                     {"SELECT state_flags FROM items WHERE item_id=1", "0"},
                     {"SELECT state_flags FROM dc_tables WHERE item_id=5", "0"},
                     {"SELECT prototype_service_id FROM business_service_checks WHERE id=7", "9"},
                     {"SELECT prototype_check_id FROM business_service_checks WHERE id=7", "0"},
                     {"SELECT var_value FROM config WHERE var_name='ICMP.PingTimeout'", "1500"},
                     {CountOf("config", "var_name='ICMP.PingTmeout'"), "0"},
                     {"SELECT last_state_change_time FROM alarms WHERE alarm_id=8", "1700000000"},
                     {"SELECT count(*) FROM zmq_subscription", "<error>"},
                     {"SELECT message FROM event_cfg WHERE event_code=119", "Duplicate MAC address found (%1 on %2)"},
                     {"SELECT message FROM event_cfg WHERE event_code=900", "MAC %1 twice (%2)"},
                     {"SELECT message FROM event_cfg WHERE event_code=901", "Duplicate MAC address found (%1on %2)"},
                     {"SELECT script_name FROM script_library WHERE script_id=26", "Hook::Login"},
                     {"SELECT script_code FROM script_library WHERE script_id=26",
                      "/* Available global variables:\r\n *  $user - user object (object of 'User' class)\r\n"
                      " *  $session - session object (object of 'ClientSession' class)\r\n *\r\n * Expected return value:\r\n"
                      " *  true/false - boolean - whether login for this session should continue\r\n */\r\n"}});
}

// The login hook is inserted with no test for a script 26 already stored: the
// step fails and keeps the stored one, unless -X skips the insert.
TEST_P(Major40LastUpgradeTest, StoredScript26FailsTheLoginHookStep)
{
   for (bool ignoreErrors : {false, true})
   {
      SCOPED_TRACE(ignoreErrors ? "under -X" : "without -X");
      FreshDatabase db(GetParam());
      // From 40.101, with the stop at 102, the login hook step is the one step that runs. The
      // stored script has the same id under a different name, so the name read back shows whose
      // row survived.
      build(db, UpgradeFixture{40, 101, LevelsOfOlderMajors(40), {}, ""},
            {{"script_library", {{"script_id", "26"}, {"script_name", "'Mine'"}, {"guid", "'f8bfa009-d4e4-4443-8bad-3ded09bdeb92'"}}}});
      std::string output = runSteps(db, 102, ignoreErrors);
      // Comparing two booleans covers both passes: the rollback message must be there without -X
      // and must be missing with it.
      EXPECT_EQ(output.find("Rolling back last stage due to upgrade errors...") != std::string::npos, !ignoreErrors) << output;
      expectValues(db, {{MINOR, ignoreErrors ? "102" : "101"}, {"SELECT script_name FROM script_library WHERE script_id=26", "Mine"}});
   }
}

struct TagCase
{
   const char *name;
   SchemaLevels levels;
   // The rows have to fit the columns that the levels imply, because they are inserted before the
   // step runs.
   std::vector<Seed> seeds;
   const char *level39After;
   std::vector<Check> checks;
};

TEST_P(Major40LastUpgradeTest, ResponsibleUserTagsOnlyBelowLevel16OfMajor39)
{
   // Level 2 occurs twice, so the list of allowed tags must drop the repeat: three rows give two
   // tags. Object 2 has two users, which is why its check below names the user too.
   const std::vector<Seed> levels = {ResponsibleUser(1, 7, "escalation_level", "2"), ResponsibleUser(2, 7, "escalation_level", "0"),
                                     ResponsibleUser(2, 8, "escalation_level", "2")};
   const std::vector<Check> converted = {{"SELECT tag FROM responsible_users WHERE object_id=1", "level2"},
                                         {"SELECT tag FROM responsible_users WHERE object_id=2 AND user_id=7", "level0"},
                                         {"SELECT count(escalation_level) FROM responsible_users", "<error>"}};
   const std::vector<Check> kept = {{"SELECT tag FROM responsible_users WHERE object_id=1", "ops"},
                                    {CountOf("config", "var_name='Objects.ResponsibleUsers.AllowedTags'"), "0"}};
   // The cases at 15 and 16 mark the border. At 15 the step converts the rows and raises the level
   // to 16; at 16 it leaves the stored tag and the level as they are and adds no variable.
   const TagCase cases[] = {
       {"no level of major 39", {}, levels, "16", converted},
       {"level 39 at 15", {{39, 15}}, levels, "16", converted},
       {"level 39 at 16", {{39, 16}}, {ResponsibleUser(1, 7, "tag", "'ops'")}, "16", kept},
       {"came through 39", LevelsOfOlderMajors(40), {ResponsibleUser(1, 7, "tag", "'ops'")}, "17", kept},
   };
   for (const TagCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, 102, c.levels, {}, ""}, c.seeds);
      std::string output = runSteps(db, 103);
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      expectValues(db, {{MINOR, "103"}, {LEVEL_39, c.level39After}});
      expectValues(db, c.checks);
      // The converted cases are told from the kept ones by their seeds, three against one. A kept
      // case given a second seed would enter this branch and fail, since it has no such variable.
      if (c.seeds.size() > 1)
      {
         std::string tags = db.queryValue(ALLOWED_TAGS);
         // The test does not rely on the order in which the tags are joined: either one passes,
         // but a repeated or missing tag fails.
         EXPECT_TRUE(tags == "level0,level2" || tags == "level2,level0") << tags;
      }
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major40LastUpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace major40last
