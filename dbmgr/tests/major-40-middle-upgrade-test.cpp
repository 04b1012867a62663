// Steps 40.47 to 40.69 on real fixtures: chains from each kind of level
// rows that must end equal to the fixture built at 40.69 with the same
// levels, the rows single steps write, checked right after their step, and
// the rebuild of network map links with its second connection.
#include "network-map-link-seeds.h"
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

namespace major40middle
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

const char *const MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";
const char *const LEVEL_38 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.38'";
const char *const LEVEL_39 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.39'";

class Major40MiddleUpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatcher in this process, stopped before the step
   // at 40.stopMinor; its output. The link rebuild's second connection goes
   // to secondDatabase, or to the test's own database when it is empty.
   std::string runSteps(const FreshDatabase &db, int32_t stopMinor, bool ignoreErrors = false, const std::string &secondDatabase = "")
   {
      // This has to come first, because the link rebuild opens its second connection while
      // runUpgrade is under way.
      pointSecondConnectionAt(db, secondDatabase);
      // stopMinor names the version reached, not the last step run: with a fixture at 40.64, a
      // value of 65 runs just the step from 40.64 to 40.65, and 66 runs the next one as well.
      return runUpgrade(db, UpgradeFromV40, 40, stopMinor, ignoreErrors);
   }

   // Each engine lists indexes in a catalogue of its own; sqlite_master holds tables as well,
   // hence the type condition there. A missing index reads 0.
   std::string linkIndexCount(const FreshDatabase &db) const
   {
      return db.queryValue(postgres() ? "SELECT count(*) FROM pg_indexes WHERE indexname='idx_network_map_links_map_id'"
                                      : "SELECT count(*) FROM sqlite_master WHERE type='index' AND name='idx_network_map_links_map_id'");
   }
};

std::string CountOf(const std::string &table, const std::string &condition)
{
   return "SELECT count(*) FROM " + table + " WHERE " + condition;
}

std::string VariableCount(const char *name)
{
   return CountOf("config", std::string("var_name='") + name + "'");
}

// Seed values are pieces of SQL, so text has to bring its quotes. They are added here without
// doubling quotes inside the text, so name and value must not contain any.
Seed Variable(const char *name, const char *value)
{
   return {"config", {{"var_name", std::string("'") + name + "'"}, {"var_value", std::string("'") + value + "'"}}};
}

Seed Rule(const char *id, const char *guid)
{
   return {"event_policy", {{"rule_id", id}, {"rule_guid", std::string("'") + guid + "'"}}};
}

// New rules are looked up by GUID because their numbers depend on what is stored: a rule gets 8
// after a policy that ends at 7, and 1 in an empty one.
std::string RuleIdOf(const char *guid)
{
   return std::string("SELECT rule_id FROM event_policy WHERE rule_guid='") + guid + "'";
}

struct ChainCase
{
   const char *name;
   SchemaLevels levels;
   const char *level38After, *level39After;
   // Rows of back-ported variables at levels 14 and 15 of major 38, 5 and 6 of major 39, and the contact time kept at level 11.
   const char *restartWait, *dnsInterval, *geolocation, *ldapEmail, *agentTime;
};

TEST_P(Major40MiddleUpgradeTest, ChainsReachTheFixtureAt40_69)
{
   // A recorded level makes a step leave out the change it stands for. In the last case 38 is at
   // 14 and 39 at 5: the variable of level 14 is not written (0) but that of 15 is (1), that of 5
   // is not but that of 6 is, and the contact time of level 11 stays 100. The levels then rise to
   // 17 and 13. In the second case level 39 ends at 17, so a step must not lower it to its own 13.
   const ChainCase cases[] = {
       {"created at 40", {}, "17", "13", "1", "1", "1", "1", "0"},
       {"came through 39", LevelsOfOlderMajors(40), "17", "17", "0", "0", "0", "0", "100"},
       {"a later major only", {{41, 2147483647}}, "<none>", "<none>", "0", "0", "0", "0", "100"},
       {"some levels below the back-ports'", {{38, 14}, {39, 5}}, "17", "13", "0", "1", "0", "1", "100"},
   };
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase target(GetParam()), db(GetParam());
      // Both databases get the same levels, since these decide which rows belong in the result.
      // Only db holds a node: its capabilities lack the agent bit, so its contact time of 100
      // shows whether the reset ran.
      build(target, UpgradeFixture{40, 69, c.levels, {}, ""});
      build(db, UpgradeFixture{40, 47, c.levels, {}, ""}, {{"nodes", {{"id", "20"}, {"capabilities", "1"}, {"last_agent_comm_time", "100"}}}});
      std::string output = runSteps(db, 69);
      // With position 0, rfind matches just at the very start, so this also fails when anything is
      // printed before the first step. Finding the last step and no rollback shows that the chain
      // ran to its end.
      EXPECT_EQ(output.rfind("Upgrading from version 40.47 to 40.48\n", 0), 0u) << output;
      EXPECT_NE(output.find("Upgrading from version 40.68 to 40.69\n"), std::string::npos) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      EXPECT_EQ(CompareWithFreshSchema(db, target), std::vector<std::string>{});
      expectValues(db, {{MINOR, "69"},
                        {LEVEL_38, c.level38After},
                        {LEVEL_39, c.level39After},
                        {VariableCount("DataCollection.TemplateRemovalGracePeriod"), "1"},
                        {VariableCount("Agent.RestartWaitTime"), c.restartWait},
                        {VariableCount("Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval"), c.dnsInterval},
                        {VariableCount("Geolocation.History.RetentionTime"), c.geolocation},
                        {VariableCount("LDAP.Mapping.Email"), c.ldapEmail},
                        {"SELECT last_agent_comm_time FROM nodes WHERE id=20", c.agentTime}});
   }
}

// The last three fields are filled by position and have defaults, so a row with statements but no
// levels has to put {} in between. When fails is set, the run is expected to roll back.
struct RowCase
{
   const char *name;
   int32_t minor, stopMinor;
   std::vector<Seed> seeds;
   std::vector<Check> checks;
   SchemaLevels levels = {};
   std::vector<std::string> statements = {};
   bool fails = false;
};

const char *const POLICY_RULE_GUID = "b517ca11-cdf8-4813-87fa-9a2ace070564";
const char *const TUNNEL_RULE_GUID = "bdd8f6b1-fe3a-4b20-bc0b-bb7507b264b2";
const char *const MAC_RULE_GUID = "fb915441-f9d8-4dab-b9e6-1296f3f8ec9f";
const char *const BIT_48 = "281474976710656";

// The rights stay text up to the SQL, so values wider than 32 bits need no conversion. The
// two-factor right is added as a bit: 1 becomes 281474976710657 and 3 becomes 281474976710659,
// 281474976710657 stays as it is, and 2 and 0, without the lowest bit, gain nothing.
Seed Rights(const char *table, const char *id, const char *systemAccess)
{
   return {table, {{"id", id}, {"name", std::string("'") + table + id + "'"}, {"system_access", systemAccess}}};
}

TEST_P(Major40MiddleUpgradeTest, RowsRightAfterTheirStep)
{
   const std::string dnsVariable = "var_name='Objects.Nodes.ResolveDNSToIPOnStatusPoll'";
   const LongRuleComment longComment;
   // An SQL expression puts a real carriage return and line feed into the column. The pair is
   // expected to become one blank, and three blanks to become two, which fits a single pass
   // turning each pair of blanks into one but not repeated joining.
   const std::string crLf = postgres() ? "'two' || chr(13) || chr(10) || 'words'" : "'two' || char(13) || char(10) || 'words'";
   const std::string access = "SELECT system_access FROM ";
   // Each row starts from its own fresh fixture, so rows may reuse numbers. New rules go after the
   // highest number, so 7 and 3 give 8 and 9, and the gaps stay. The stored script 25 collides
   // with the insert of the step, and the rollback also takes back the version, the level and the
   // new variable. With level 39 at 13 the steps leave notification_log alone, so its one row is
   // still counted.
   const RowCase cases[] = {
       {"nodes without the agent capability lose their contact time; the others and times of 0 or below stay", 48, 49,
        {{"nodes", {{"id", "20"}, {"capabilities", "1"}, {"last_agent_comm_time", "100"}}},
         {"nodes", {{"id", "21"}, {"capabilities", "3"}, {"last_agent_comm_time", "100"}}},
         {"nodes", {{"id", "22"}, {"capabilities", "0"}, {"last_agent_comm_time", "-5"}}}},
        {{"SELECT last_agent_comm_time FROM nodes WHERE id=20", "0"},
         {"SELECT last_agent_comm_time FROM nodes WHERE id=21", "100"},
         {"SELECT last_agent_comm_time FROM nodes WHERE id=22", "-5"},
         {LEVEL_38, "11"},
         {MINOR, "49"}}},
       {"the two rules follow the highest rule number", 49, 54, {Rule("7", "a-rule"), Rule("3", "b-rule")},
        {{RuleIdOf(POLICY_RULE_GUID), "8"},
         {RuleIdOf(TUNNEL_RULE_GUID), "9"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=8", "117"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=9", "118"},
         {"SELECT alarm_key FROM event_policy WHERE rule_id=8", "POLICY_ERROR_%2_%5"},
         {"SELECT alarm_key FROM event_policy WHERE rule_id=9", "TUNNEL_SETUP_ERROR_%1"},
         {"SELECT alarm_message FROM event_policy WHERE rule_id=9", "%m"},
         {"SELECT flags FROM event_policy WHERE rule_id=8", "7944"},
         {"SELECT alarm_timeout_event FROM event_policy WHERE rule_id=9", "43"},
         {"SELECT severity FROM event_cfg WHERE event_code=118", "3"},
         {LEVEL_38, "16"}}},
       {"status poll DNS resolving becomes a choice of three", 52, 53,
        {{"config", {{"var_name", "'Objects.Nodes.ResolveDNSToIPOnStatusPoll'"}, {"var_value", "'1'"}, {"data_type", "'B'"},
                     {"need_server_restart", "1"}}}},
        {{"SELECT data_type FROM config WHERE " + dnsVariable, "C"},
         {"SELECT need_server_restart FROM config WHERE " + dnsVariable, "0"},
         {"SELECT var_value FROM config WHERE " + dnsVariable, "1"},
         {CountOf("config_values", dnsVariable), "3"},
         {"SELECT var_description FROM config_values WHERE " + dnsVariable + " AND var_value='2'", "On failure"},
         {CountOf("config", "var_name='Objects.Nodes.ResolveDNSToIPOnStatusPoll.Interval' AND description LIKE '%to \"Always\".'"), "1"}}},
       {"alarms get the comment of their rule in one line, or NULL without a rule", 54, 55,
        {{"event_policy", {{"rule_id", "4"}, {"rule_guid", "'crlf'"}, {"comments", crLf}}},
         {"event_policy", {{"rule_id", "5"}, {"rule_guid", "'blanks'"}, {"comments", "'three   blanks'"}}},
         {"alarms", {{"alarm_id", "1"}, {"rule_guid", "'crlf'"}}},
         {"alarms", {{"alarm_id", "2"}, {"rule_guid", "'blanks'"}}},
         {"alarms", {{"alarm_id", "3"}, {"rule_guid", "'deleted'"}}},
         {"event_policy", {{"rule_id", "6"}, {"rule_guid", "'long'"}, {"comments", longComment.literal}}},
         {"alarms", {{"alarm_id", "4"}, {"rule_guid", "'long'"}}}},
        {{"SELECT rule_description FROM alarms WHERE alarm_id=1", "two words"},
         {"SELECT rule_description FROM alarms WHERE alarm_id=2", "three  blanks"},
         {"SELECT rule_description FROM alarms WHERE alarm_id=3", "<null>"},
         {"SELECT rule_description FROM alarms WHERE alarm_id=4", longComment.description},
         {LEVEL_38, "17"}}},
       {"holders of the first right get the two-factor right once; others keep theirs", 55, 56,
        {Rights("users", "1", "1"), Rights("users", "2", "2"), Rights("users", "3", "281474976710657"),
         Rights("user_groups", "1073741825", "3"), Rights("user_groups", "1073741826", "0")},
        {{access + "users WHERE id=1", "281474976710657"},
         {access + "users WHERE id=2", "2"},
         {access + "users WHERE id=3", "281474976710657"},
         {access + "user_groups WHERE id=1073741825", "281474976710659"},
         {access + "user_groups WHERE id=1073741826", "0"},
         {CountOf("two_factor_auth_bindings", "1=1"), "0"},
         {MINOR, "56"}}},
       {"zmq_subscription is dropped where it stands", 57, 58, {},
        {{"SELECT count(*) FROM zmq_subscription", "<error>"}, {LEVEL_39, "2"}}, {},
        {"CREATE TABLE zmq_subscription (object_id integer not null, PRIMARY KEY(object_id))"}},
       {"no zmq_subscription: only the level and the version", 57, 58, {}, {{LEVEL_39, "2"}, {MINOR, "58"}}},
       {"tool input fields become input fields of category T with flags from their config", 58, 60,
        {{"object_tools_input_fields", {{"tool_id", "4"}, {"name", "'secret'"}, {"config", "'<validatePassword>true</validatePassword>'"}}},
         {"object_tools_input_fields", {{"tool_id", "4"}, {"name", "'plain'"}, {"config", "NULL"}}}},
        {{"SELECT flags FROM input_fields WHERE category='T' AND owner_id=4 AND name='secret'", "1"},
         {"SELECT flags FROM input_fields WHERE category='T' AND owner_id=4 AND name='plain'", "0"},
         {"SELECT count(config) FROM input_fields", "<error>"},
         {LEVEL_39, "4"}}},
       {"a stored script 25 fails the hook script's insert", 61, 62,
        {{"script_library", {{"script_id", "25"}, {"guid", "'4fae91b5-8802-4f6c-aace-a03f9f7fa8ef'"}, {"script_name", "'mine'"}}}},
        {{MINOR, "61"}, {LEVEL_39, "<none>"}, {VariableCount("LDAP.Mapping.Email"), "0"},
         {"SELECT script_name FROM script_library WHERE script_id=25", "mine"}},
        {}, {}, true},
       {"LDAP mapping variables take their dotted names", 61, 62,
        {Variable("LDAP.MappingFullName", "cn"), Variable("LDAP.UserMappingName", "uid")},
        {{"SELECT var_value FROM config WHERE var_name='LDAP.Mapping.FullName'", "cn"},
         {"SELECT var_value FROM config WHERE var_name='LDAP.Mapping.UserName'", "uid"},
         {VariableCount("LDAP.MappingFullName"), "0"},
         {"SELECT script_name FROM script_library WHERE script_id=25", "Hook::LDAPSynchronization"}}},
       {"level 7 is recorded alone", 62, 63, {}, {{LEVEL_39, "7"}, {MINOR, "63"}}, {{39, 6}}},
       {"the duplicate MAC rule of an empty policy", 63, 64, {},
        {{RuleIdOf(MAC_RULE_GUID), "1"}, {"SELECT event_code FROM policy_event_list WHERE rule_id=1", "119"}, {LEVEL_39, "8"}}},
       {"a level below 9 becomes 9 at the link rebuild", 64, 65, {}, {{LEVEL_39, "9"}, {MINOR, "65"}}, {{39, 8}}},
       {"and 10 with the deleted map nodes", 64, 66, {},
        {{LEVEL_39, "10"}, {CountOf("network_map_deleted_nodes", "1=1"), "0"}}, {{39, 8}}},
       {"logs there are made anew and empty, with their retention settings", 66, 67, {Variable("JobHistoryRetentionTime", "90")},
        {{"SELECT count(*) FROM notification_log", "0"},
         {"SELECT count(notification_channel) FROM server_action_execution_log", "<error>"},
         {"SELECT count(action_id) FROM server_action_execution_log", "0"},
         {VariableCount("JobHistoryRetentionTime"), "0"},
         {"SELECT var_value FROM config WHERE var_name='NotificationLog.RetentionTime'", "90"},
         {LEVEL_39, "11"}},
        {},
        {"CREATE TABLE notification_log (id integer not null, PRIMARY KEY(id))", "INSERT INTO notification_log (id) VALUES (1)"}},
       {"the status poll type goes and responsible users get escalation level 0", 67, 69,
        {{"responsible_users", {{"object_id", "1"}, {"user_id", "7"}}}},
        {{"SELECT count(status_poll_type) FROM nodes", "<error>"},
         {"SELECT escalation_level FROM responsible_users WHERE object_id=1", "0"},
         {LEVEL_39, "13"}}},
       {"a level of 13 leaves the logs and records only the versions", 64, 69, {{"notification_log", {{"id", "1"}}}},
        {{"SELECT count(*) FROM notification_log", "1"}, {LEVEL_39, "13"}, {MINOR, "69"}}, {{39, 13}}},
   };
   for (const RowCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, c.minor, c.levels, {}, ""}, c.seeds);
      // These come after the build, whose tables they add to, and before the upgrade, which has to
      // meet their result. A failing one ends the whole test, as the checks would then describe
      // some other starting state.
      for (const std::string &sql : c.statements)
         ASSERT_TRUE(db.exec(sql)) << sql;
      std::string output = runSteps(db, c.stopMinor);
      EXPECT_EQ(output.find("Rolling back") != std::string::npos, c.fails) << output;
      expectValues(db, c.checks);
   }
}

// The 2 spreads the links over two maps: indexes 0, 2 and 4 land in map 1, and 1 and 3 in map 2.
// The column element1 is 1000 plus the index, by which the checks find a link again. Data and name
// are SQL, so text brings its quotes and NULL can be passed.
Seed Link(int index, const std::string &elementData, const char *name = "'a link'")
{
   return OldNetworkMapLink(index, 2, elementData, name);
}

// Links of two maps numbered 1 to 5 across both, coloured from their XML or 0; an empty table gives an empty one.
TEST_P(Major40MiddleUpgradeTest, NetworkMapLinksAreNumberedAcrossMapsAndColoured)
{
   // There is one link for each form of the stored data: both tags, none at all, unreadable text,
   // just the colour and just the source. A missing part counts as 0, and text that cannot be
   // parsed gives 0 for both instead of failing the step.
   const std::string xml[] = {"'<config><color>255</color><colorSource>2</colorSource></config>'", "NULL", "'not XML'",
                              "'<config><color>77</color></config>'", "'<config><colorSource>1</colorSource></config>'"};
   std::vector<Seed> seeds;
   for (int i = 0; i < 5; i++)
      seeds.push_back(Link(i, xml[i], (i == 0) ? "'it''s linked'" : "'a link'"));
   FreshDatabase db(GetParam()), empty(GetParam());
   build(db, UpgradeFixture{40, 64, {}, {}, ""}, seeds);
   build(empty, UpgradeFixture{40, 64, {}, {}, ""});
   std::string output = runSteps(db, 65) + runSteps(empty, 65);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   // Two columns are packed into one number, which works for colours below 1000: source 2 and
   // colour 255 give 2255. A NULL in either column would make the sum NULL, so an expected 0 also
   // shows that both are filled.
   auto colours = [](int index) { return "SELECT color_source*1000+color FROM network_map_links WHERE element1=" + std::to_string(1000 + index); };
   // Five distinct numbers between 1 and 5 mean that each is used once, without fixing which link
   // gets which. The count of color_provider is 0 because its values are NULL; a missing column
   // would give <error>.
   expectValues(db, {{MINOR, "65"},
                     {LEVEL_39, "9"},
                     {"SELECT count(DISTINCT link_id) FROM network_map_links WHERE link_id BETWEEN 1 AND 5", "5"},
                     {colours(0), "2255"},
                     {colours(1), "0"},
                     {colours(2), "0"},
                     {colours(3), "77"},
                     {colours(4), "1000"},
                     {CountOf("network_map_links", "map_id = 1 + (element1 - 1000) % 2 AND flags = element1 - 1000"), "5"},
                     {"SELECT link_name FROM network_map_links WHERE element1=1000", "it's linked"},
                     {"SELECT count(color_provider) FROM network_map_links", "0"},
                     {"SELECT count(*) FROM new_network_map_links", "<error>"}});
   expectValues(empty, {{MINOR, "65"}, {"SELECT count(link_id) FROM network_map_links", "0"}});
   EXPECT_EQ(linkIndexCount(empty), "1");
}

// SQLite reads through its one connection; elsewhere a database that refuses the second connection fails the step.
TEST_P(Major40MiddleUpgradeTest, RefusedSecondConnectionKeepsTheLinks)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{40, 64, {}, {}, ""}, {Link(0, "NULL")});
   std::string output = runSteps(db, 65, false, "no_such_database");
   if (postgres())
   {
      EXPECT_NE(output.find("Unable to connect to database no_such_database@"), std::string::npos) << output;
      EXPECT_NE(output.find("Rolling back last stage due to upgrade errors..."), std::string::npos) << output;
      // The failing query on link_id shows that the old table is still in place, and the count of
      // 1 that its link is too.
      expectValues(db, {{MINOR, "64"}, {"SELECT count(*) FROM network_map_links", "1"}, {"SELECT count(link_id) FROM network_map_links", "<error>"}});
   }
   else
   {
      expectValues(db, {{MINOR, "65"}, {"SELECT link_id FROM network_map_links", "1"}});
   }
}

// A copy that fails at its second link keeps the old links and the version, with and without -X.
TEST_P(Major40MiddleUpgradeTest, LinkCopyFailingHalfwayKeepsTheLinksAndTheVersion)
{
   if (!postgres())
      GTEST_SKIP() << "SQLite cannot put a trigger on a table the step creates";
   // Ignoring errors must not extend to this copy: going on after a refused link would replace the
   // old table by one that lacks it. Both runs therefore expect the same rollback.
   for (bool ignoreErrors : {false, true})
   {
      SCOPED_TRACE(ignoreErrors ? "under -X" : "without -X");
      FreshDatabase db(GetParam());
      // One link stands before the refused one and one after it, so a count of 3 shows that
      // neither the part already copied nor the rest was lost.
      build(db, UpgradeFixture{40, 64, {}, {}, ""}, {Link(0, "NULL", "'first'"), Link(1, "NULL", "'refused'"), Link(2, "NULL", "'third'")});
      for (const std::string &sql : LinkRefusalStatements())
         ASSERT_TRUE(db.exec(sql)) << sql;
      std::string output = runSteps(db, 65, ignoreErrors);
      EXPECT_NE(output.find("Rolling back last stage due to upgrade errors..."), std::string::npos) << output;
      expectValues(db, {{MINOR, "64"},
                        {LEVEL_39, "<none>"},
                        {"SELECT count(*) FROM network_map_links", "3"},
                        {"SELECT count(link_id) FROM network_map_links", "<error>"},
                        {"SELECT count(*) FROM new_network_map_links", "<error>"}});
      EXPECT_EQ(linkIndexCount(db), "1");
   }
}

// The five tests run on both engines, which makes ten; the one with the trigger skips itself on
// SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, Major40MiddleUpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace major40middle
