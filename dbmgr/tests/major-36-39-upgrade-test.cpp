// The steps of majors 36 to 39 on real fixtures: the fixtures at the starts
// the steps are entered from, chains that must end equal to the fixture at
// 40.0, and the rows single steps write, checked right after their step.
#include "network-map-link-seeds.h"
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>
#include <algorithm>

// Named, so that its names stand apart from those of the other upgrade tests built with it.
namespace majors36to39
{
using Seed = std::pair<std::string, std::map<std::string, std::string>>; // table, column values
using Check = std::pair<std::string, std::string>;                       // query, first value expected

// The minor is what most checks read to tell whether a step was committed: a step that is rolled
// back leaves it at its start, as 39.5 stays 5 when the hook script cannot be inserted.
const char *const VERSION_MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";
const char *const VERSION_MAJOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'";

// A test first builds its fixture through connections of its own, then calls runSteps, which opens
// the global connection the dispatchers work on and closes it again, and last queries the result
// through FreshDatabase. The engine is the test parameter, so each body runs once on SQLite and
// once on PostgreSQL.
class Major36To39UpgradeTest : public testing::TestWithParam<Engine>
{
 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   // The fixture of a database that came through every older major, its seeded rows, then the statements.
   void build(FreshDatabase &db, int32_t major, int32_t minor, const std::vector<Seed> &seeds = {},
              const std::vector<std::string> &statements = {})
   {
      // The short form for a database whose older majors are all at their usual levels; cases that
      // need another level, such as 16 for major 35, call buildWithLevels themselves.
      buildWithLevels(db, major, minor, LevelsOfOlderMajors(major), seeds, statements);
   }
   // Seeds go in before the statements run, so a statement may alter or drop a table without
   // breaking a seed row. ASSERT leaves this function alone, and the calling test goes on with its
   // next line.
   void buildWithLevels(FreshDatabase &db, int32_t major, int32_t minor, const SchemaLevels &levels, const std::vector<Seed> &seeds = {},
                        const std::vector<std::string> &statements = {})
   {
      // The builder returns an error text; the empty string means the fixture stands.
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{major, minor, levels, {}, ""}), "");
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      // A refused row is reported by its table name and the loop goes on, while a failed statement
      // further down ends the function at once.
      for (const Seed &seed : seeds)
         EXPECT_TRUE(InsertSeedRow(handle, postgres(), seed.first, seed.second)) << seed.first;
      DBDisconnect(handle);
      for (const std::string &sql : statements)
         ASSERT_TRUE(db.exec(sql)) << sql;
   }

   // The program's own dispatchers in this process, from the database's
   // major on, stopped before the step at stopMajor.stopMinor; their output.
   std::string runSteps(const FreshDatabase &db, int32_t stopMajor, int32_t stopMinor, bool ignoreErrors = false)
   {
      // Ordered by major, because the loop passes over the list once and each dispatcher has to
      // find the database where the one before it left it.
      static const std::pair<int32_t, UpgradeDispatcher> dispatchers[] = {
          {36, UpgradeFromV36}, {37, UpgradeFromV37}, {38, UpgradeFromV38}, {39, UpgradeFromV39}};
      // The dispatchers take no arguments: handle, syntax, the -X flag and the stop version all
      // reach them as process-wide state, which has to be set before the first call.
      connect(db);
      g_ignoreErrors = ignoreErrors;
      SetUpgradeStopVersion(stopMajor, stopMinor);
      testing::internal::CaptureStdout();
      int32_t major = 0, minor = 0;
      // Turns false when a dispatcher reports failure, which keeps the later majors from running
      // on a half-upgraded database.
      bool goesOn = true;
      for (const auto &[dispatcherMajor, dispatcher] : dispatchers)
      {
         // The version is read anew on each pass since a dispatcher moves it. From 38.0 to a stop
         // at 40.0, entries 36 and 37 are passed over, 38 runs and leaves 39.0, then 39 matches
         // and runs. With a stop at 36.5 the major stays 36 after the first entry, so the other
         // three do nothing.
         if (goesOn && DBGetSchemaVersion(g_dbHandle, &major, &minor) && (major == dispatcherMajor))
            goesOn = dispatcher();
      }
      std::string output = testing::internal::GetCapturedStdout();
      // The stop version and the connection outlive this call unless undone here; several tests
      // call runSteps more than once, with different databases.
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // Closes the global connection if a test ended early. After a normal runSteps it finds a null
   // handle and just resets the globals again.
   void TearDown() override { disconnect(); }

   // Values are compared as text. queryValue gives "<error>" for a query that fails and "<null>"
   // for SQL NULL, so expecting "<error>" is how the tests state that a table or column is gone.
   static void expectValues(const FreshDatabase &db, const std::vector<Check> &checks)
   {
      for (const Check &check : checks)
         EXPECT_EQ(db.queryValue(check.first), check.second) << check.first;
   }

   // The second connection of the link rebuild goes to this database name.
   std::string m_secondConnectionDatabase;

 private:
   void connect(const FreshDatabase &db)
   {
      g_dbHandle = db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      // With no name set, the second connection goes to the database under test. A test that wants
      // another name must set the member before runSteps, as it is read here.
      PointSecondConnectionAt(postgres(), m_secondConnectionDatabase.empty() ? db.name() : m_secondConnectionDatabase);
   }
   void disconnect()
   {
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      // Cleared so that a second call, from TearDown, does not close the same handle twice.
      g_dbHandle = nullptr;
      g_dbDriver = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
      // Reset with the rest so that a run under -X does not carry its tolerance of errors into the
      // next test.
      g_ignoreErrors = false;
   }
};

// The tables that tell the starts apart: a database at 38.0 holds the
// scheduler tables and not the two report tables that 38.1 and 38.2 hold.
TEST_P(Major36To39UpgradeTest, FixturesHoldTheTablesOfTheirStart)
{
   // Present tables must exist and hold no rows; absent ones must make the query fail.
   struct Case
   {
      int32_t major, minor;
      std::vector<const char *> present, absent;
   };
   // The three starts of major 38 differ in their report tables: 38.0 has report_notification and
   // reporting_results, 38.1 has report_notifications and report_results, and 38.2 keeps just
   // report_results. The input_fields table is absent at 39.0 and present at 39.8.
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
      // A count of "0" proves two things at once, that the table is there and that the fixture put
      // no rows in it.
      for (const char *table : c.present)
         EXPECT_EQ(db.queryValue(std::string("SELECT count(*) FROM ") + table), "0") << table;
      for (const char *table : c.absent)
         EXPECT_EQ(db.queryValue(std::string("SELECT count(*) FROM ") + table), "<error>") << table;
   }
}

struct ChainCase
{
   int32_t major, minor;
   const char *firstLine; // the dispatcher's first progress line
};

// One reference database is built at 40.0, and each chain upgrades a fresh database of its own to
// be compared with it.
TEST_P(Major36To39UpgradeTest, ChainsReachTheFixtureAt40)
{
   // From 38.0 the first step goes straight to 38.3, so a chain from 36.0 or 38.0 does not pass
   // through 38.1 or 38.2. Those two need cases of their own to have their steps run.
   const ChainCase cases[] = {
       {36, 0, "Upgrading from version 36.0 to 36.1\n"}, {38, 0, "Upgrading from version 38.0 to 38.3\n"},
       {38, 1, "Upgrading from version 38.1 to 38.2\n"}, {38, 2, "Upgrading from version 38.2 to 38.3\n"},
       {39, 0, "Upgrading from version 39.0 to 39.1\n"},
   };
   FreshDatabase at40(GetParam());
   build(at40, 40, 0);
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      FreshDatabase db(GetParam());
      build(db, c.major, c.minor);
      std::string output = runSteps(db, 40, 0);
      // With position 0, rfind can match at index 0 and nowhere else, which makes this a test that
      // the output starts with the line.
      EXPECT_EQ(output.rfind(c.firstLine, 0), 0u) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      // The comparison returns a list of differences; comparing it with an empty list prints them
      // when the test fails.
      EXPECT_EQ(CompareWithFreshSchema(db, at40), std::vector<std::string>{});
      expectValues(db, {{VERSION_MAJOR, "40"},
                        {VERSION_MINOR, "0"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.39'", "17"},
                        {"SELECT count(*) FROM report_notifications", "<error>"},
                        {"SELECT count(*) FROM report_results", "<error>"}});
   }
}

// An aggregate filled from brace lists by position. A case that needs statements or fails must
// therefore write out the levels too, even when they are the default ones.
struct RowCase
{
   const char *name;
   int32_t major, minor;     // the fixture
   // The step that starts at the stop version is not run. 36.4 with stop 36.5 runs one step, while
   // 36.9 with stop 36.14 runs several in a row.
   int32_t stopMajor, stopMinor;
   std::vector<Seed> seeds;
   std::vector<Check> checks;
   // Computed from major, which has to stay declared before it, since members are initialized in
   // the order of their declaration.
   SchemaLevels levels = LevelsOfOlderMajors(major);
   std::vector<std::string> statements = {}; // run after the seeds
   bool fails = false;                       // the step is rolled back
};

// Kept as text because it goes both into seed rows and into the text of queries.
const char *const ADMINS = "1073741825";

// Seed values are SQL literals: text brings its own quotes, as in 'Admins', and numbers stand
// bare.
Seed AdminGroup(const char *systemAccess)
{
   return {"user_groups", {{"id", ADMINS}, {"name", "'Admins'"}, {"system_access", systemAccess}}};
}

// Adds the quotes itself, so callers pass plain text; a quote inside the name or value would have
// to come already doubled.
Seed Variable(const char *name, const char *value)
{
   return {"config", {{"var_name", std::string("'") + name + "'"}, {"var_value", std::string("'") + value + "'"}}};
}

Seed Rule(const char *ruleId, const char *guid)
{
   return {"event_policy", {{"rule_id", ruleId}, {"rule_guid", std::string("'") + guid + "'"}}};
}

// Looks a rule up by GUID because its number depends on what the policy already holds.
std::string RuleIdOf(const char *guid)
{
   return std::string("SELECT rule_id FROM event_policy WHERE rule_guid='") + guid + "'";
}

// The GUIDs under which the steps insert their rules. With rules 7 and 3 stored, the MAC rule
// becomes 8, the highest number plus one and not the count plus one; in an empty policy it becomes
// 1.
const char *const POLICY_RULE_GUID = "b517ca11-cdf8-4813-87fa-9a2ace070564";
const char *const TUNNEL_RULE_GUID = "bdd8f6b1-fe3a-4b20-bc0b-bb7507b264b2";
const char *const MAC_RULE_GUID = "fb915441-f9d8-4dab-b9e6-1296f3f8ec9f";

TEST_P(Major36To39UpgradeTest, RowsRightAfterTheirStep)
{
   // By default major 35 is recorded at level 17, where the step from 36.4 has nothing to carry
   // over. Setting 16 makes it rename the trap settings and raise the level to 17; in both cases
   // the minor becomes 5.
   SchemaLevels level35At16 = LevelsOfOlderMajors(36);
   level35At16[35] = 16;
   const std::string snmpLogAll = "SELECT count(*) FROM config WHERE var_name='SNMP.Traps.LogAll'";
   const std::string level35 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.35'";
   // Expected rights are the old value with bits added. From 1, bit 44 (17592186044416) gives
   // 17592186044417, and bit 45 (35184372088832) on top gives 52776558133249. A group that already
   // has bit 45 keeps 35184372088833, so the bit must be joined with OR and not added as a number.
   const std::string rights = std::string("SELECT system_access FROM user_groups WHERE id=") + ADMINS;
   // A stored 0 turns into 7 and a stored 3 stays 3, while the default becomes 7 either way.
   const std::string retention = "SELECT var_value FROM config WHERE var_name='DataCollection.InstanceRetentionTime'";
   const LongRuleComment longComment;
   // The two engines name the character function differently. The expected description is "two
   // words and a tab": the CR LF pair counts as one break and becomes a single space, and so does
   // the tab.
   const std::string twoLines = postgres() ? "'two' || chr(13) || chr(10) || 'words and a' || chr(9) || 'tab'"
                                           : "'two' || char(13) || char(10) || 'words and a' || char(9) || 'tab'";
   // Drops the listed reporting tables and leaves qrtz_locks, to show that the step copes with
   // tables that are already gone and still removes the one that remains.
   std::vector<std::string> dropAllButLocks;
   for (const char *table : {"qrtz_fired_triggers", "qrtz_paused_trigger_grps", "qrtz_scheduler_state", "qrtz_simple_triggers",
                             "qrtz_cron_triggers", "qrtz_simprop_triggers", "qrtz_blob_triggers", "qrtz_triggers", "qrtz_job_details",
                             "qrtz_calendars", "report_notification", "reporting_results"})
      dropAllButLocks.push_back(std::string("DROP TABLE ") + table);
   const std::string retentionDefault = "SELECT default_value FROM config WHERE var_name='DataCollection.InstanceRetentionTime'";
   // Rows come in pairs around a bit where a step selects by one: user flags 128 have the LDAP bit
   // and 127 have every lower bit but not that one; node capabilities 1 lack the agent bit (2) and
   // 3 have it. For the log tables, counting notification_channel gives "0" and not "<error>" only
   // if the old one-column table was replaced.
   const RowCase cases[] = {
       {"SNMP trap settings of level 17 come to a database at level 16",
        36, 4, 36, 5, {Variable("LogAllSNMPTraps", "1"), Variable("AllowTrapVarbindsConversion", "1")},
        {{snmpLogAll, "1"}, {"SELECT count(*) FROM config WHERE var_name='SNMP.Traps.AllowVarbindsConversion'", "1"}, {level35, "17"},
         {VERSION_MINOR, "5"}}, level35At16},
       {"SNMP trap settings are skipped at level 17",
        36, 4, 36, 5, {Variable("LogAllSNMPTraps", "1")}, {{snmpLogAll, "0"}, {level35, "17"}, {VERSION_MINOR, "5"}}},
       {"bit 44 joins the rights of the administrators only", 36, 9, 36, 10,
        {AdminGroup("1"), {"user_groups", {{"id", "1073741826"}, {"name", "'Others'"}, {"system_access", "1"}}}},
        {{rights, "17592186044417"}, {"SELECT system_access FROM user_groups WHERE id=1073741826", "1"}}},
       {"bits 44 and 45", 36, 9, 36, 14, {AdminGroup("1")}, {{rights, "52776558133249"}}},
       {"a right already held stays", 36, 13, 36, 14, {AdminGroup("35184372088833")}, {{rights, "35184372088833"}}},
       {"no administrators' group: nothing is written", 36, 9, 36, 14, {}, {{"SELECT count(*) FROM user_groups", "0"}, {VERSION_MINOR, "14"}}},
       {"bit 46", 38, 3, 38, 4, {AdminGroup("3")}, {{rights, "70368744177667"}}},
       {"users synchronized from LDAP get its authentication", 36, 16, 36, 17,
        {{"users", {{"id", "10"}, {"name", "'synced'"}, {"flags", "128"}, {"auth_method", "0"}}},
         {"users", {{"id", "11"}, {"name", "'local'"}, {"flags", "127"}, {"auth_method", "2"}}}},
        {{"SELECT auth_method FROM users WHERE id=10", "5"}, {"SELECT auth_method FROM users WHERE id=11", "2"}}},
       {"an instance retention time of 0 becomes 7", 37, 1, 37, 2, {Variable("InstanceRetentionTime", "0")},
        {{retention, "7"}, {retentionDefault, "7"}}},
       {"another instance retention time stays", 37, 1, 37, 2, {Variable("InstanceRetentionTime", "3")},
        {{retention, "3"}, {retentionDefault, "7"}}},
       {"nodes without the agent capability lose their last agent contact", 38, 10, 38, 11,
        {{"nodes", {{"id", "20"}, {"capabilities", "1"}, {"last_agent_comm_time", "100"}}},
         {"nodes", {{"id", "21"}, {"capabilities", "3"}, {"last_agent_comm_time", "100"}}}},
        {{"SELECT last_agent_comm_time FROM nodes WHERE id=20", "0"}, {"SELECT last_agent_comm_time FROM nodes WHERE id=21", "100"}}},
       {"the rules of an empty policy get 1 and 2", 38, 12, 38, 16, {},
        {{RuleIdOf(POLICY_RULE_GUID), "1"},
         {RuleIdOf(TUNNEL_RULE_GUID), "2"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=1", "117"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=2", "118"},
         {"SELECT alarm_key FROM event_policy WHERE rule_id=1", "POLICY_ERROR_%2_%5"},
         {"SELECT alarm_message FROM event_policy WHERE rule_id=2", "%m"}}},
       {"the duplicate MAC rule follows the highest rule", 39, 7, 39, 8, {Rule("7", "a-rule"), Rule("3", "b-rule")},
        {{RuleIdOf(MAC_RULE_GUID), "8"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=8", "119"},
         {"SELECT alarm_key FROM event_policy WHERE rule_id=8", "DUPLICATE_MAC_ADDRESS_%1"}}},
       {"the duplicate MAC rule of an empty policy", 39, 7, 39, 8, {}, {{RuleIdOf(MAC_RULE_GUID), "1"}}},
       {"alarms get the comment of their rule in one line", 38, 16, 38, 17,
        {{"event_policy", {{"rule_id", "4"}, {"rule_guid", "'r-guid'"}, {"comments", twoLines}}},
         {"alarms", {{"alarm_id", "1"}, {"rule_guid", "'r-guid'"}}},
         {"alarms", {{"alarm_id", "2"}, {"rule_guid", "'no-rule'"}}},
         {"event_policy", {{"rule_id", "6"}, {"rule_guid", "'long'"}, {"comments", longComment.literal}}},
         {"alarms", {{"alarm_id", "4"}, {"rule_guid", "'long'"}}}},
        {{"SELECT rule_description FROM alarms WHERE alarm_id=1", "two words and a tab"},
         {"SELECT rule_description FROM alarms WHERE alarm_id=2", "<null>"},
         {"SELECT rule_description FROM alarms WHERE alarm_id=4", longComment.description}}},
       {"only the reporting tables there are dropped", 38, 0, 38, 3, {},
        {{"SELECT count(*) FROM qrtz_locks", "<error>"}, {VERSION_MINOR, "3"}}, LevelsOfOlderMajors(38), dropAllButLocks},
       {"no zmq_subscription: only the version", 39, 1, 39, 2, {}, {{VERSION_MINOR, "2"}}, LevelsOfOlderMajors(39),
        {"DROP TABLE zmq_subscription"}},
       {"log tables there are made anew and empty", 39, 10, 39, 11, {},
        {{"SELECT count(*) FROM notification_log", "0"},
         {"SELECT count(*) FROM server_action_execution_log", "0"},
         {"SELECT count(notification_channel) FROM notification_log", "0"}},
        LevelsOfOlderMajors(39),
        {"CREATE TABLE notification_log (id integer not null, PRIMARY KEY(id))", "INSERT INTO notification_log (id) VALUES (1)",
         "CREATE TABLE server_action_execution_log (id integer not null, PRIMARY KEY(id))",
         "INSERT INTO server_action_execution_log (id) VALUES (1)"}},
       {"a container functions switch already there keeps its value", 36, 14, 36, 15,
        {Variable("OVSL.EnableContainerFunctions", "0")},
        {{"SELECT var_value FROM config WHERE var_name='OVSL.EnableContainerFunctions'", "0"}}},
       {"a stored script 25 fails the hook script's insert", 39, 5, 39, 6,
        {{"script_library", {{"script_id", "25"}, {"guid", "'4fae91b5-8802-4f6c-aace-a03f9f7fa8ef'"}, {"script_name", "'mine'"}}}},
        {{VERSION_MINOR, "5"}, {"SELECT count(*) FROM config WHERE var_name='LDAP.Mapping.Email'", "0"},
         {"SELECT script_name FROM script_library WHERE script_id=25", "mine"}},
        LevelsOfOlderMajors(39), {}, true},
       {"the hook script is stored as six lines", 39, 5, 39, 6, {},
        {{"SELECT script_name FROM script_library WHERE script_id=25", "Hook::LDAPSynchronization"},
         {"SELECT count(*) FROM script_library WHERE script_id=25 AND script_code LIKE '%''LDAPObject''%'", "1"}}},
   };
   for (const RowCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      buildWithLevels(db, c.major, c.minor, c.levels, c.seeds, c.statements);
      std::string output = runSteps(db, c.stopMajor, c.stopMinor);
      // Checked in both directions: a case marked as failing must report a rollback, and the
      // others must not.
      EXPECT_EQ(output.find("Rolling back") != std::string::npos, c.fails) << output;
      expectValues(db, c.checks);
   }
}

// Config texts that ask for a password check only in the exact words and letter case.
TEST_P(Major36To39UpgradeTest, InputFieldFlagsComeFromTheirConfig)
{
   struct Field
   {
      const char *name, *config, *flags;
   };
   // Just the exact lower-case element gives 1; TRUE, false and a NULL config give 0. The last row
   // has no config element around it and a quote in its name, and must still be found and flagged.
   const Field fields[] = {
       {"'checked'", "'<config><validatePassword>true</validatePassword></config>'", "1"},
       {"'upper case'", "'<config><validatePassword>TRUE</validatePassword></config>'", "0"},
       {"'other'", "'<config><validatePassword>false</validatePassword></config>'", "0"},
       {"'no config'", "NULL", "0"},
       {"'it''s quoted'", "'<validatePassword>true</validatePassword>'", "1"},
   };
   std::vector<Seed> seeds;
   for (const Field &f : fields)
      seeds.push_back({"input_fields", {{"category", "'T'"}, {"owner_id", "4"}, {"name", f.name}, {"config", f.config}}});
   // The second database has no input fields, since the step must also get through an empty table.
   FreshDatabase db(GetParam()), empty(GetParam());
   build(db, 39, 3, seeds);
   build(empty, 39, 3);
   // C++ does not fix which operand runs first. That does no harm here, as each run opens and
   // closes its own connection and captures its own output.
   std::string output = runSteps(db, 39, 4) + runSteps(empty, 39, 4);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   for (const Field &f : fields)
   {
      // The name is already a quoted literal and goes into the query as it is.
      std::string name = f.name;
      EXPECT_EQ(db.queryValue("SELECT flags FROM input_fields WHERE owner_id=4 AND name=" + name), f.flags) << name;
   }
   for (const FreshDatabase *d : {&db, &empty})
      expectValues(*d, {{"SELECT count(config) FROM input_fields", "<error>"},
                        {"SELECT count(*) FROM input_fields WHERE flags IS NULL", "0"},
                        {VERSION_MINOR, "4"}});
}

// The tag is "level" followed by the old escalation level. User 7 is responsible for two objects
// at different levels, so a tag chosen by user alone would be wrong for one of them.
TEST_P(Major36To39UpgradeTest, ResponsibleUsersGetTagsFromTheirLevels)
{
   const std::string allowed = "SELECT var_value FROM config WHERE var_name='Objects.ResponsibleUsers.AllowedTags'";
   FreshDatabase db(GetParam()), empty(GetParam());
   // An allowed-tags variable already there keeps its row but takes the tags in use.
   build(db, 39, 15,
         {{"responsible_users", {{"object_id", "1"}, {"user_id", "7"}, {"escalation_level", "0"}}},
          {"responsible_users", {{"object_id", "1"}, {"user_id", ADMINS}, {"escalation_level", "1"}}},
          {"responsible_users", {{"object_id", "2"}, {"user_id", "7"}, {"escalation_level", "1"}}},
          Variable("Objects.ResponsibleUsers.AllowedTags", "old")});
   build(empty, 39, 15);
   std::string output = runSteps(db, 39, 16) + runSteps(empty, 39, 16);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   expectValues(db, {{"SELECT tag FROM responsible_users WHERE object_id=1 AND user_id=7", "level0"},
                     {std::string("SELECT tag FROM responsible_users WHERE object_id=1 AND user_id=") + ADMINS, "level1"},
                     {"SELECT tag FROM responsible_users WHERE object_id=2 AND user_id=7", "level1"},
                     {"SELECT count(escalation_level) FROM responsible_users", "<error>"},
                     {"SELECT count(*) FROM config WHERE var_name='Objects.ResponsibleUsers.AllowedTags'", "1"},
                     {VERSION_MINOR, "16"}});
   std::string tags = db.queryValue(allowed);
   // The tag level1 is used by two rows but listed once, and the test accepts either order.
   EXPECT_TRUE(tags == "level0,level1" || tags == "level1,level0") << tags;
   expectValues(empty, {{allowed, ""}, {VERSION_MINOR, "16"}});
}

// The 4 is the number of maps over which links are spread: index 6 lands on map 1 + 6 % 4 = 3,
// with element1 1006 and flags 6.
Seed Link(int index, const std::string &elementData, const char *name = "'a link'")
{
   return OldNetworkMapLink(index, 4, elementData, name);
}

// A hundred links over four maps; element1 is 1000 plus the link's index, whose remainder by 5 chooses its XML.
TEST_P(Major36To39UpgradeTest, NetworkMapLinksAreNumberedAndColoured)
{
   std::vector<Seed> seeds;
   for (int i = 0; i < 100; i++)
   {
      // Built inside the loop because the first text depends on i. Link 15 takes that text with
      // colour 150, which the check computes again as (1015 - 1000) * 10. The last text breaks off
      // in the middle of an element and must yield 0 for both values.
      const std::string xml[] = {"'<config><color>" + std::to_string(i * 10) + "</color><colorSource>2</colorSource></config>'", "NULL",
                                 "'not XML at all'", "'<config><color>77</color></config>'", "'<config><colorSource>1'"};
      seeds.push_back(Link(i, xml[i % 5], (i == 0) ? "'it''s linked'" : "'a link'"));
   }
   FreshDatabase db(GetParam());
   build(db, 39, 8, seeds);
   std::string output = runSteps(db, 39, 9);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   auto count = [](const std::string &condition) { return "SELECT count(*) FROM network_map_links WHERE " + condition; };
   // A hundred distinct numbers with minimum 1 and maximum 100 leave no room for a gap. As 1000 is
   // divisible by 5, element1 % 5 equals the remainder that chose the XML, and the five groups of
   // 20 account for all the links.
   expectValues(db, {{VERSION_MINOR, "9"},
                     {"SELECT count(*) FROM network_map_links", "100"},
                     {"SELECT count(DISTINCT link_id) FROM network_map_links", "100"},
                     {"SELECT min(link_id) FROM network_map_links", "1"},
                     {"SELECT max(link_id) FROM network_map_links", "100"},
                     {count("element1 % 5 = 0 AND color = (element1 - 1000) * 10 AND color_source = 2"), "20"},
                     {count("element1 % 5 = 1 AND color = 0 AND color_source = 0 AND element_data IS NULL"), "20"},
                     {count("element1 % 5 = 2 AND color = 0 AND color_source = 0 AND element_data = 'not XML at all'"), "20"},
                     {count("element1 % 5 = 3 AND color = 77 AND color_source = 0"), "20"},
                     {count("element1 % 5 = 4 AND color = 0 AND color_source = 0"), "20"},
                     {count("map_id = 1 + (element1 - 1000) % 4 AND flags = element1 - 1000 AND element2 = 5 AND link_type = 1"), "100"},
                     {count("connector_name1 = 'left' AND connector_name2 IS NULL AND color_provider IS NULL"), "100"},
                     {"SELECT link_name FROM network_map_links WHERE element1 = 1000", "it's linked"},
                     {"SELECT count(*) FROM new_network_map_links", "<error>"}});
}

// SQLite reads the links through the one connection; elsewhere a second
// connection reads them, and a database that refuses it fails the step.
TEST_P(Major36To39UpgradeTest, RefusedSecondConnectionKeepsTheLinks)
{
   FreshDatabase db(GetParam());
   build(db, 39, 8, {Link(0, "NULL")});
   // Set after the build, which does not use it, and before runSteps, which hands it to the second
   // connection.
   m_secondConnectionDatabase = "no_such_database";
   std::string output = runSteps(db, 39, 9);
   if (postgres())
   {
      EXPECT_NE(output.find("Unable to connect to database no_such_database@"), std::string::npos) << output;
      EXPECT_NE(output.find("Rolling back last stage due to upgrade errors..."), std::string::npos) << output;
      // The row is still there and link_id is unknown, so the table is the old one and was not
      // replaced.
      expectValues(db, {{VERSION_MINOR, "8"}, {"SELECT count(*) FROM network_map_links", "1"}, {"SELECT count(link_id) FROM network_map_links", "<error>"}});
   }
   else
   {
      expectValues(db, {{VERSION_MINOR, "9"}, {"SELECT link_id FROM network_map_links", "1"}});
   }
}

// A link that cannot be copied fails the step with and without -X, so no link is lost with the old table.
TEST_P(Major36To39UpgradeTest, FailedLinkCopyKeepsTheOldLinks)
{
   // SQLite has no means to put a trigger on the new table, and its copy takes the same path after the read.
   if (!postgres())
      GTEST_SKIP() << "SQLite cannot put a trigger on a table the step creates";
   for (bool ignoreErrors : {false, true})
   {
      SCOPED_TRACE(ignoreErrors ? "under -X" : "without -X");
      FreshDatabase db(GetParam());
      // The refused link is seeded between two good ones, so a step that skipped it and went on
      // would end with two links and a new minor.
      build(db, 39, 8, {Link(0, "NULL", "'first'"), Link(1, "NULL", "'refused'"), Link(2, "NULL", "'third'")}, LinkRefusalStatements());
      std::string output = runSteps(db, 39, 9, ignoreErrors);
      EXPECT_NE(output.find("Rolling back last stage due to upgrade errors..."), std::string::npos) << output;
      // The rollback takes the new table with it and leaves the old one with its three rows and no
      // link_id column, whichever way the flag is set.
      expectValues(db, {{VERSION_MINOR, "8"},
                        {"SELECT count(*) FROM network_map_links", "3"},
                        {"SELECT count(link_id) FROM network_map_links", "<error>"},
                        {"SELECT count(*) FROM new_network_map_links", "<error>"}});
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major36To39UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace majors36to39
