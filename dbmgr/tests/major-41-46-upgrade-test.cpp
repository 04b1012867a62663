// The steps of majors 41 to 46 on real fixtures: chains from several
// versions that must pass where a database built at 61.0 stands (through
// majors 50 to 60) and end equal to a fresh init, and the rows single steps
// write, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

// Named, since the test files of this binary share one unit in a batch build.
namespace major41to46
{
namespace
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

// A step that fails leaves the minor version where it was, so the tests of single steps check this
// value to tell that their step was completed, not merely that some rows look right.
const std::string MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";
const std::string MAJOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'";

// Tests of single steps build a fixture just before their step, call runSteps to stop right after
// it, and read the rows back. The chain test goes through runUpgrade with the program's whole
// upgrade routine instead.
class Major41To46UpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatchers of majors 41 to 60 in this process, in
   // the engine's order, stopped before the step at the given version (by
   // default they run on to 61.0); their output.
   std::string runSteps(const FreshDatabase &db, int32_t stopMajor = 61, int32_t stopMinor = 0, bool ignoreErrors = false)
   {
      // The dispatchers take no arguments and work on the global handle, syntax and error mode, so
      // these have to be set before the loop. The check below is an EXPECT because the ASSERT
      // macros of GoogleTest only compile in functions returning void.
      g_dbHandle = db.connect();
      EXPECT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      // Set on each call, so that a run with errors ignored does not leave that mode on for the
      // next one.
      g_ignoreErrors = ignoreErrors;
      SetUpgradeStopVersion(stopMajor, stopMinor);
      // Capturing replaces the standard output of the whole process until GetCapturedStdout ends
      // it. The loop therefore leaves by break and not by return, which would skip that and the
      // cleanup below.
      testing::internal::CaptureStdout();
      for (UpgradeDispatcher dispatcher : {UpgradeFromV41, UpgradeFromV42, UpgradeFromV43, UpgradeFromV44, UpgradeFromV45, UpgradeFromV46,
                                           UpgradeFromV50, UpgradeFromV51, UpgradeFromV52, UpgradeFromV53, UpgradeFromV60})
      {
         // A dispatcher that returns false ends the chain, so that those of later majors do not
         // run on a database that has not reached them.
         if (!dispatcher())
            break;
      }
      std::string output = testing::internal::GetCapturedStdout();
      // The stop version is global state too. Left in place, it would still apply to a later
      // upgrade in this process.
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // Puts the version back, so that a step that changes rows only runs again.
   static void standAt(const FreshDatabase &db, int32_t minor)
   {
      // The major version and the levels stay as they are, so this fits only a step within the
      // current major. A failed ASSERT returns from this function alone; the calling test goes on.
      ASSERT_TRUE(db.exec("UPDATE metadata SET var_value='" + std::to_string(minor) + "' WHERE var_name='SchemaVersionMinor'"));
   }
};

Seed ConfigRow(const std::string &name, const std::string &value)
{
   // The value is put between quotes as it is. A value that holds a quote has to be seeded by hand
   // as an SQL literal with the quote doubled, as the XMPP password below is.
   return {"config", {{"var_name", "'" + name + "'"}, {"var_value", "'" + value + "'"}}};
}

// What a database below level 103 of major 40 still has: the ZeroMQ
// subscriptions and responsible users with escalation levels, whose type
// no step gives (text here, so that a level may hold any character).
std::vector<std::string> Major40BeforeLevel100()
{
   // A fixture of major 41 already has the newer form, so these statements take it back: the tag
   // column goes and the escalation level returns. They belong with a level of major 40 below 100,
   // since the upgrade decides by the level what is still to be done.
   return {"CREATE TABLE zmq_subscription (object_id integer not null, PRIMARY KEY(object_id))",
           "ALTER TABLE responsible_users DROP COLUMN tag", "ALTER TABLE responsible_users ADD escalation_level varchar(31)"};
}

struct ChainCase
{
   const char *name;
   int32_t major, minor;
   SchemaLevels levels;
   // Statements that give the fixture an older form than its version alone would.
   std::vector<std::string> statements;
   // Lines that must occur somewhere in the output up to 61.0; their order is not checked.
   std::vector<std::string> expectedLines;
   // Checked twice, at 61.0 and again at the end, so an entry here must hold at both versions.
   std::vector<Check> checks;
};

// From each major's start, from both sides of major 40's back-ported
// levels, and from both entries into major 43.
std::vector<ChainCase> ChainCases()
{
   const std::string level40 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.40'";
   const std::string loginHook = "SELECT count(*) FROM script_library WHERE script_name='Hook::Login'";
   // The fixture does not hold the Hook::Login script, so its count tells whether the back-ported
   // change ran: 1 when level 40 starts at 99, 0 when it is already 103. Both end at level 103. In
   // major 43 the step from 43.0 leads straight to 43.2, so the step at 43.1 is reached only by a
   // database that starts there.
   return {
       {"major 41", 41, 0, LevelsOfOlderMajors(41), {}, {"Upgrading from version 41.0 to 41.1\n", "Upgrading from version 41.20 to 42.0\n"},
        {{level40, "103"}, {loginHook, "0"}}},
       {"major 41, level 40 at 99", 41, 0, {{40, 99}}, Major40BeforeLevel100(), {}, {{level40, "103"}, {loginHook, "1"}}},
       {"major 41, level 40 at 103", 41, 0, {{40, 103}}, {}, {}, {{level40, "103"}, {loginHook, "0"}}},
       {"major 42", 42, 0, LevelsOfOlderMajors(42), {}, {"Upgrading from version 42.20 to 43.0\n"}, {}},
       {"43.0 jumps to 43.2", 43, 0, LevelsOfOlderMajors(43), {}, {"Upgrading from version 43.0 to 43.2\n", "Upgrading from version 43.2 to 43.3\n"}, {}},
       {"43.1", 43, 1, LevelsOfOlderMajors(43), {}, {"Upgrading from version 43.1 to 43.2\n"}, {}},
       {"major 44", 44, 0, LevelsOfOlderMajors(44), {}, {"Upgrading from version 44.29 to 45.0\n"}, {}},
       {"major 45", 45, 0, LevelsOfOlderMajors(45), {}, {"Upgrading from version 45.5 to 46.0\n"}, {}},
       {"major 46", 46, 0, LevelsOfOlderMajors(46), {}, {"Upgrading from version 46.3 to 50.0\n"},
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.46'", "3"}}},
   };
}

// Each chain is walked once: by the program's own upgrade in this process
// up to 61.0, where it must stand as a database built at 61.0, and on from
// there by the program itself to 70.66, equal to a fresh init.
TEST_P(Major41To46UpgradeTest, ChainsReachTheSchemaOf61AndThenTheFreshSchema)
{
   // Both targets are built once per engine and used for each chain, so the loop must only compare
   // with them and never change them.
   FreshDatabase at61(GetParam()), fresh(GetParam());
   // The builders return an error text, empty on success. Without a target no chain can be judged,
   // hence ASSERT.
   ASSERT_EQ(BuildUpgradeFixture(at61, UpgradeFixture{61, 0, LevelsOfOlderMajors(61), {}, ""}), "");
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   for (const ChainCase &c : ChainCases())
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, c.minor, c.levels, c.statements, ""});
      std::string output = runUpgrade(db, UpgradeDatabase, 61, 0);
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      for (const std::string &line : c.expectedLines)
         EXPECT_NE(output.find(line), std::string::npos) << line << output;
      // Chains that pass through major 43 take the jump from 43.0, and those that start later
      // never see it. Only the case that starts at 43.1 may print a step from there.
      if (!((c.major == 43) && (c.minor == 1)))
         EXPECT_EQ(output.find("Upgrading from version 43.1 to"), std::string::npos) << output;
      // The two lines are searched as one text, so the stop message must follow directly after the
      // last step.
      EXPECT_NE(output.find("Upgrading from version 60.38 to 61.0\nUpgrade stopped at version 61.0\n"), std::string::npos) << output;
      expectValues(db, {{MAJOR, "61"}, {MINOR, "0"}});
      // This has to come before the second upgrade, which takes the same database past 61.0.
      EXPECT_EQ(CompareWithFreshSchema(db, at61), std::vector<std::string>{});
      expectValues(db, c.checks);

      // The tool gets the database through its configuration and must carry on from the stored
      // version, which the line for the step from 61.0 to 61.1 shows.
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      EXPECT_NE(result.output.find("Upgrading from version 61.0 to 61.1\n"), std::string::npos) << result.output;
      EXPECT_NE(result.output.find("Database upgrade succeeded\n"), std::string::npos) << result.output;
      expectValues(db, {{MAJOR, "70"}, {MINOR, "66"}});
      EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
      expectValues(db, c.checks);
   }
}

TEST_P(Major41To46UpgradeTest, XmppSettingsBecomeANotificationChannel)
{
   struct Case
   {
      const char *name;
      std::vector<Seed> settings;
      const char *configuration; // null: no channel
   };
   // The password is an SQL literal: 'se''cret"pass' is stored as se'cret"pass and must reach the
   // channel with both kinds of quote intact. Port 0 and missing settings get no line at all, not
   // an empty one.
   const Case cases[] = {
       {"all settings",
        {ConfigRow("XMPP.Enable", "1"), ConfigRow("XMPP.Server", "chat.example.org"), ConfigRow("XMPP.Port", "5222"),
         ConfigRow("XMPP.Login", "monitor"), {"config", {{"var_name", "'XMPP.Password'"}, {"var_value", "'se''cret\"pass'"}}}},
        "Server = chat.example.org\nPort = 5222\nLogin = monitor\nPassword = se'cret\"pass\n"},
       {"port 0 and no login", {ConfigRow("XMPP.Enable", "1"), ConfigRow("XMPP.Server", "chat.example.org"), ConfigRow("XMPP.Port", "0")},
        "Server = chat.example.org\n"},
       {"disabled", {ConfigRow("XMPP.Enable", "0"), ConfigRow("XMPP.Server", "chat.example.org")}, nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::vector<Seed> seeds = c.settings;
      // Action 1 must become type 3 with the channel name XMPP even where XMPP was disabled and no
      // channel is made. Action 2 is of another type and stays.
      seeds.push_back({"actions", {{"action_id", "1"}, {"action_type", "6"}}});
      seeds.push_back({"actions", {{"action_id", "2"}, {"action_type", "1"}}});
      // 67108865 is bit 26 plus bit 0. The step clears bit 26, leaving 1; the other user's 3 does
      // not contain that bit and stays.
      seeds.push_back({"users", {{"id", "1"}, {"name", "'xmpp'"}, {"system_access", "67108865"}}});
      seeds.push_back({"users", {{"id", "2"}, {"name", "'other'"}, {"system_access", "3"}}});
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{41, 1, LevelsOfOlderMajors(41), {}, ""}, seeds);
      std::string output = runSteps(db, 41, 2);
      EXPECT_EQ(output.find("secret"), std::string::npos) << output;
      EXPECT_EQ(output.find("se'cret"), std::string::npos) << output;
      expectValues(db, {{MINOR, "2"},
                        {"SELECT configuration FROM notification_channels WHERE name='XMPP'", c.configuration ? c.configuration : "<none>"},
                        {"SELECT count(*) FROM config WHERE var_name LIKE 'XMPP.%'", "0"},
                        {"SELECT action_type FROM actions WHERE action_id=1", "3"},
                        {"SELECT channel_name FROM actions WHERE action_id=1", "XMPP"},
                        {"SELECT action_type FROM actions WHERE action_id=2", "1"},
                        {"SELECT system_access FROM users WHERE id=1", "1"},
                        {"SELECT system_access FROM users WHERE id=2", "3"}});
      if (c.configuration != nullptr)
         expectValues(db, {{"SELECT driver_name FROM notification_channels WHERE name='XMPP'", "XMPP"}});
   }
}

TEST_P(Major41To46UpgradeTest, DiscoveryFilterBecomesScriptAndFlags)
{
   struct Case
   {
      const char *script, *flags, *scriptAfter, *flagsAfter;
   };
   // For auto, in any case of letters, old bit 1 becomes 256, old bit 2 becomes 512, either of
   // them also sets new bit 1, and old bit 4 becomes 2. So 7 gives 256 + 512 + 1 + 2 = 771, and 4
   // gives 2. The script becomes none. A named script keeps its name and turns 5 into 4, while
   // none with 3 stays as it is.
   const Case cases[] = {
       {"auto", "1", "none", "257"}, {"AUTO", "2", "none", "513"}, {"Auto", "3", "none", "769"},   {"auto", "4", "none", "2"},
       {"auto", "7", "none", "771"}, {"auto", "0", "none", "0"},   {"Filter::Ping", "5", "Filter::Ping", "4"}, {"none", "3", "none", "3"},
   };
   // One database serves all the cases, since this step changes rows only; building a fixture for
   // each would be slower and show no more.
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{41, 10, LevelsOfOlderMajors(41), {}, ""});
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::string(c.script) + " " + c.flags);
      // The pattern matches the old names and the new ones, so the rows written for the previous
      // case are removed before this one is seeded.
      ASSERT_TRUE(db.exec("DELETE FROM config WHERE var_name LIKE 'NetworkDiscovery.Filter%'"));
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      // The second half of the seed is its list of columns; the table name is passed on its own.
      EXPECT_TRUE(InsertSeedRow(handle, postgres(), "config", ConfigRow("NetworkDiscovery.Filter", c.script).second));
      EXPECT_TRUE(InsertSeedRow(handle, postgres(), "config", ConfigRow("NetworkDiscovery.FilterFlags", c.flags).second));
      // This connection is the test's own and is closed before runSteps opens another one.
      DBDisconnect(handle);
      // The previous case left the database at 41.11, where the step would not run again.
      standAt(db, 10);
      runSteps(db, 41, 11);
      expectValues(db, {{MINOR, "11"},
                        {"SELECT var_value FROM config WHERE var_name='NetworkDiscovery.Filter.Script'", c.scriptAfter},
                        {"SELECT var_value FROM config WHERE var_name='NetworkDiscovery.Filter.Flags'", c.flagsAfter},
                        {"SELECT count(*) FROM config WHERE var_name IN ('NetworkDiscovery.Filter','NetworkDiscovery.FilterFlags')", "0"}});
   }
}

// Every "%s" display format is emptied; others stay, and so do the rows without one.
TEST_P(Major41To46UpgradeTest, DisplayFormatsAreEmptied)
{
   // The format to be emptied occurs twice, so replacing the first occurrence alone would fail,
   // and the %.2f next to it shows that other formats are left alone.
   const std::string formats = "<e><displayFormat>%s</displayFormat><x/><displayFormat>%s</displayFormat>"
                               "<displayFormat>%.2f</displayFormat></e>";
   const std::string emptied = "<e><displayFormat></displayFormat><x/><displayFormat></displayFormat>"
                               "<displayFormat>%.2f</displayFormat></e>";
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{42, 13, LevelsOfOlderMajors(42), {}, ""},
         {{"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "1"}, {"element_data", "'" + formats + "'"}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "2"}, {"element_data", "'<e/>'"}}},
          {"graphs", {{"graph_id", "3"}, {"config", "'" + formats + "'"}}},
          {"items", {{"item_id", "4"}, {"unit_multiplier", "3"}, {"custom_units_name", "'B'"}}}});
   // The same step replaces the unit columns of items without carrying their values over:
   // multiplier 3 and unit B end as 0 and an empty name.
   runSteps(db, 42, 14);
   expectValues(db, {{MINOR, "14"},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=1", emptied},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=2", "<e/>"},
                     {"SELECT config FROM graphs WHERE graph_id=3", emptied},
                     {"SELECT multiplier FROM items WHERE item_id=4", "0"},
                     {"SELECT units_name FROM items WHERE item_id=4", ""}});
}

// Tags come from the escalation levels, which may hold any character, and
// the list of them is bound, so a quote stays a quote.
TEST_P(Major41To46UpgradeTest, AllowedTagsKeepQuotes)
{
   FreshDatabase db(GetParam());
   // Level 102 leaves just level 103 of major 40 to be done, so this step has to convert the
   // escalation levels itself. The statements restore the column it reads.
   build(db,
         UpgradeFixture{41,
                        8,
                        {{40, 102}},
                        {"ALTER TABLE responsible_users DROP COLUMN tag", "ALTER TABLE responsible_users ADD escalation_level varchar(31)"}},
         {{"responsible_users", {{"object_id", "1"}, {"user_id", "1"}, {"escalation_level", "'1'"}}},
          {"responsible_users", {{"object_id", "1"}, {"user_id", "2"}, {"escalation_level", "'x'',''y'"}}}});
   std::string output = runSteps(db, 41, 9);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   std::string tags = db.queryValue("SELECT var_value FROM config WHERE var_name='Objects.ResponsibleUsers.AllowedTags'");
   // The list is made of the distinct tags, whose order is not fixed, so both orders are accepted.
   // Each tag is the word level followed by the old escalation level.
   EXPECT_TRUE(tags == "level1,levelx','y" || tags == "levelx','y,level1") << tags;
   expectValues(db, {{MINOR, "9"},
                     {"SELECT tag FROM responsible_users WHERE user_id=2", "levelx','y"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.40'", "103"}});
}

TEST_P(Major41To46UpgradeTest, TrustedNodesBecomeTrustedObjects)
{
   FreshDatabase db(GetParam());
   // Object 10 trusts two nodes and node 20 is trusted by two objects, so the copy must keep pairs
   // and not merge rows by either column. The source becomes object_id and the target
   // trusted_object_id.
   build(db, UpgradeFixture{43, 5, LevelsOfOlderMajors(43), {}, ""},
         {{"trusted_nodes", {{"source_object_id", "10"}, {"target_node_id", "20"}}},
          {"trusted_nodes", {{"source_object_id", "10"}, {"target_node_id", "21"}}},
          {"trusted_nodes", {{"source_object_id", "4"}, {"target_node_id", "20"}}},
          ConfigRow("Objects.Security.CheckTrustedNodes", "1")});
   runSteps(db, 43, 6);
   expectValues(db, {{MINOR, "6"},
                     {"SELECT count(*) FROM trusted_objects", "3"},
                     {"SELECT count(*) FROM trusted_objects WHERE object_id=10 AND trusted_object_id IN (20,21)", "2"},
                     {"SELECT trusted_object_id FROM trusted_objects WHERE object_id=4", "20"},
                     {"SELECT var_value FROM config WHERE var_name='Objects.Security.CheckTrustedObjects'", "1"}});
   // The old table must be gone, so even counting its rows fails.
   EXPECT_EQ(db.queryValue("SELECT count(*) FROM trusted_nodes"), "<error>");
}

// The action codes 1 and 2 become characters; any other code fails the
// conversion inside the step, which then fails and leaves the rows as they were.
TEST_P(Major41To46UpgradeTest, RuleActionCodesBecomeCharacters)
{
   struct Case
   {
      int32_t minor;
      const char *thirdCode;
      bool converts;
   };
   // Both entries into the conversion are tried, from 43.0 and from 43.1, each with codes that
   // convert and with one that does not. The bad codes 3 and 0 lie just outside the valid pair on
   // either side.
   const Case cases[] = {{0, "2", true}, {1, "1", true}, {0, "3", false}, {1, "0", false}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.minor) + " with code " + c.thirdCode);
      std::vector<Seed> seeds = {
          {"policy_pstorage_actions", {{"rule_id", "1"}, {"ps_key", "'set'"}, {"action", "1"}}},
          {"policy_pstorage_actions", {{"rule_id", "1"}, {"ps_key", "'other'"}, {"action", c.thirdCode}}},
      };
      // The custom attribute rows are seeded only at 43.1. They must turn up in
      // policy_cattr_actions, where one of the two has code 2; from 43.0 that table ends up
      // without such a row, hence the 1 or 0 expected below.
      if (c.minor == 1)
      {
         seeds.push_back({"policy_cutom_attribute_actions", {{"rule_id", "2"}, {"attribute_name", "'a'"}, {"action", "2"}}});
         seeds.push_back({"policy_cutom_attribute_actions", {{"rule_id", "2"}, {"attribute_name", "'b'"}, {"action", "1"}}});
      }
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{43, c.minor, LevelsOfOlderMajors(43), {}, ""}, seeds);
      std::string output = runSteps(db, 43, 3);
      if (c.converts)
      {
         EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
         expectValues(db, {{MINOR, "3"},
                           {"SELECT action FROM policy_pstorage_actions WHERE ps_key='set'", "1"},
                           {"SELECT action FROM policy_pstorage_actions WHERE ps_key='other'", c.thirdCode},
                           {"SELECT count(*) FROM policy_pstorage_actions WHERE action IN ('1','2')", "2"},
                           {"SELECT count(*) FROM policy_cattr_actions WHERE action='2'", (c.minor == 1) ? "1" : "0"}});
      }
      else
      {
         EXPECT_NE(output.find("Rolling back last stage due to upgrade errors..."), std::string::npos) << output;
         // The minor version is still the starting one, so the very first step failed. The good
         // row is kept along with the bad one.
         expectValues(db, {{MINOR, std::to_string(c.minor)},
                           {"SELECT action FROM policy_pstorage_actions WHERE ps_key='other'", c.thirdCode},
                           {"SELECT count(*) FROM policy_pstorage_actions", "2"}});
         // The rollback must also undo the creation of the new table, not only the changes to
         // rows.
         EXPECT_EQ(db.queryValue("SELECT count(*) FROM policy_cattr_actions"), "<error>");
      }
   }
}

TEST_P(Major41To46UpgradeTest, AssetTablesAndRightsArrive)
{
   FreshDatabase db(GetParam());
   // The new rights go by the group's identifier and not by its name: 1073741825 receives them,
   // while the group named Admins has another identifier here and keeps 1.
   build(db, UpgradeFixture{44, 0, LevelsOfOlderMajors(44), {}, ""},
         {{"user_groups", {{"id", "1073741825"}, {"name", "'Everyone'"}, {"system_access", "1"}}},
          {"user_groups", {{"id", "1073741824"}, {"name", "'Admins'"}, {"system_access", "1"}}}});
   runSteps(db, 44, 17);
   // These inserts show that the new tables exist with the columns named and accept rows, which a
   // query on empty tables would not prove as well.
   ASSERT_TRUE(db.exec("INSERT INTO am_attributes (attr_name,data_type,is_mandatory,is_unique,is_hidden,range_min,range_max,sys_type) "
                       "VALUES ('serial',0,'0','1','0',0,0,0)"));
   ASSERT_TRUE(db.exec("INSERT INTO am_enum_values (attr_name,value,display_name) VALUES ('serial','a','A')"));
   ASSERT_TRUE(db.exec("INSERT INTO assets (id,linked_object_id,last_update_timestamp,last_update_uid) VALUES (1,0,0,0)"));
   ASSERT_TRUE(db.exec("INSERT INTO asset_properties (asset_id,attr_name,value) VALUES (1,'serial','X1')"));
   ASSERT_TRUE(db.exec("INSERT INTO asset_change_log (record_id,operation_timestamp,asset_id,operation,user_id,linked_object_id) "
                       "VALUES (1,1700000000,1,0,0,0)"));
   // 1688849860263937 is bit 0, which the group had, plus bits 49 and 50. 524287 is bits 0 to 18,
   // all set.
   expectValues(db, {{MINOR, "17"},
                     {"SELECT system_access FROM user_groups WHERE id=1073741825", "1688849860263937"},
                     {"SELECT system_access FROM user_groups WHERE id=1073741824", "1"},
                     {"SELECT access_rights FROM acl WHERE object_id=5 AND user_id=1073741825", "524287"},
                     {"SELECT count(*) FROM policy_event_list WHERE event_code IN (133,136)", "2"},
                     {"SELECT alarm_key FROM event_policy WHERE rule_guid='acbf02d5-3ff1-4235-a8a8-f85755b9a06b'", "ASSET_LINK_CONFLICT_%i_%<assetId>"},
                     {"SELECT count(DISTINCT rule_id) FROM event_policy", "2"},
                     {"SELECT message FROM event_cfg WHERE event_code=134", "Asset %<assetName> linked"},
                     {"SELECT var_value FROM config WHERE var_name='Objects.Nodes.Resolver.AddressFamilyHint'", "0"},
                     {"SELECT count(*) FROM config_values WHERE var_name='Objects.Nodes.Resolver.AddressFamilyHint'", "3"}});
}

TEST_P(Major41To46UpgradeTest, SshKeysBecomeLongText)
{
   const std::string key(700, 'k'); // the width the key had before
   // Far longer than the old width, so storing it shows that the limit is gone.
   const std::string longKey(9000, 'p');
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{44, 26, LevelsOfOlderMajors(44), {}, ""},
         {{"ssh_keys", {{"id", "1"}, {"name", "'key'"}, {"public_key", "'" + key + "'"}, {"private_key", "'secret'"}}}});
   runSteps(db, 44, 27);
   // The step passes the keys through a temporary column. Selecting by tmp_public_key must fail,
   // which shows that the column was removed or renamed when the copy was done.
   expectValues(db, {{MINOR, "27"},
                     {"SELECT public_key FROM ssh_keys WHERE id=1", key},
                     {"SELECT private_key FROM ssh_keys WHERE id=1", "secret"},
                     {"SELECT count(*) FROM ssh_keys WHERE tmp_public_key IS NULL", "<error>"}});
   // SQLite does not enforce the declared length of a column, so this update can only fail for its
   // length on PostgreSQL.
   EXPECT_TRUE(db.exec("UPDATE ssh_keys SET public_key='" + longKey + "' WHERE id=1"));
   EXPECT_EQ(db.queryValue("SELECT public_key FROM ssh_keys WHERE id=1"), longKey);
}

// A cluster takes the zone of its member with the lowest identifier, 0 without
// members; a read of the clusters that fails stops the step unless -X is set.
TEST_P(Major41To46UpgradeTest, ClustersTakeTheZoneOfTheirFirstMember)
{
   FreshDatabase db(GetParam());
   // Cluster 1 has nodes 3 and 5, and node 5 is inserted first, so taking the first row stored
   // would give zone 7 instead of the expected 9. Both clusters start in zone 4, so the 0 of
   // cluster 2 is written by the step and not left over.
   build(db, UpgradeFixture{44, 9, LevelsOfOlderMajors(44), {}, ""},
         {{"nodes", {{"id", "5"}, {"zone_guid", "7"}}},
          {"nodes", {{"id", "3"}, {"zone_guid", "9"}}},
          {"clusters", {{"id", "1"}, {"zone_guid", "4"}}},
          {"clusters", {{"id", "2"}, {"zone_guid", "4"}}},
          {"cluster_members", {{"cluster_id", "1"}, {"node_id", "5"}}},
          {"cluster_members", {{"cluster_id", "1"}, {"node_id", "3"}}}});
   runSteps(db, 44, 10);
   expectValues(db,
                {{MINOR, "10"}, {"SELECT zone_guid FROM clusters WHERE id=1", "9"}, {"SELECT zone_guid FROM clusters WHERE id=2", "0"}});

   for (bool ignoreErrors : {false, true})
   {
      SCOPED_TRACE(ignoreErrors ? "-X" : "without -X");
      FreshDatabase broken(GetParam());
      // Without the clusters table the read fails, which stands for any failing query in the step.
      build(broken, UpgradeFixture{44, 9, LevelsOfOlderMajors(44), {"DROP TABLE clusters"}, ""});
      std::string output = runSteps(broken, 44, 10, ignoreErrors);
      // Compares two booleans: the rollback message must be absent exactly when errors are
      // ignored. The minor version then tells the same story, 10 when the step was completed and 9
      // when it was undone.
      EXPECT_EQ(output.find("Rolling back") == std::string::npos, ignoreErrors) << output;
      expectValues(broken, {{MINOR, ignoreErrors ? "10" : "9"}});
   }
}

// Bit 20 goes to the everyone group's entries that lack it; the others stay.
TEST_P(Major41To46UpgradeTest, Bit20IsGrantedWhereClear)
{
   FreshDatabase db(GetParam());
   // Bit 20 is 1048576. The entry with 1 becomes 1048577, and the one that already has 1048577
   // must not change; simply adding the number to it would give 2097153. User 7 is not the group,
   // so its entry stays at 1.
   build(db, UpgradeFixture{45, 0, LevelsOfOlderMajors(45),
                            {"INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,1073741825,1)",
                             "INSERT INTO acl (object_id,user_id,access_rights) VALUES (2,1073741825,1048577)",
                             "INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,7,1)"}});
   runSteps(db, 45, 1);
   expectValues(db, {{MINOR, "1"},
                     {"SELECT access_rights FROM acl WHERE object_id=1 AND user_id=1073741825", "1048577"},
                     {"SELECT access_rights FROM acl WHERE object_id=2 AND user_id=1073741825", "1048577"},
                     {"SELECT access_rights FROM acl WHERE user_id=7", "1"}});
}

INSTANTIATE_TEST_SUITE_P(Engines, Major41To46UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
} // namespace major41to46
