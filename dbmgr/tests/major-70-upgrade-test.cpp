// The steps of major 70 on real fixtures: chains from several versions to
// 70.66 that must end equal to a fresh schema, and the rows single steps
// write, checked right after their step.
#include "upgrade-step-test.h"
#include <upgrade/major-70-steps.h>
#include <upgrade/upgrade-dispatchers.h>

namespace
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

// Tests here reach the steps in one of two ways. Whole chains go through RunTool, which runs the
// tool with its command line. Single steps go through runSteps or runStepAgain, inside the test
// process, where they share the globals g_dbHandle and g_ignoreErrors. Tests with further checks
// of rows use expectValues on the FreshDatabase afterwards, once the helper has disconnected.
class Major70UpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatcher in this process, stopped before the step at 70.stopMinor; its output.
   std::string runSteps(const FreshDatabase &db, int stopMinor, bool ignoreErrors = false)
   {
      connect(db);
      // Assigned on each call because the flag is global: a test that runs first without and then
      // with ignored errors would otherwise carry the earlier value into the next database.
      g_ignoreErrors = ignoreErrors;
      // The stop version is the version the database ends at. With a fixture at 70.6 and stopMinor
      // 7 only the step from 70.6 runs, and SchemaVersionMinor then reads 7.
      SetUpgradeStopVersion(70, stopMinor);
      // GoogleTest allows one capture of stdout at a time, so each CaptureStdout must be closed by
      // GetCapturedStdout before another helper starts its own.
      testing::internal::CaptureStdout();
      UpgradeFromV70();
      std::string output = testing::internal::GetCapturedStdout();
      // The stop version outlives the dispatcher call, so it is cleared before returning; the next
      // in-process run sets its own limit.
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // One step called again on its own, in a transaction as the dispatcher gives it.
   void runStepAgain(const FreshDatabase &db, bool (*step)())
   {
      // The connection has to be open before DBBegin, which takes the global g_dbHandle. The step
      // gets no argument either, so it can only find its database through global state.
      connect(db);
      // ASSERT_TRUE returns from the enclosing function, which GoogleTest permits only where that
      // function returns void. That is why the helper reports through expectations and hands no
      // result back; runSteps, which returns a string, cannot use ASSERT macros.
      ASSERT_TRUE(DBBegin(g_dbHandle));
      testing::internal::CaptureStdout();
      bool result = step();
      testing::internal::GetCapturedStdout();
      // Checked only after the capture has ended, so a failure message is not swallowed together
      // with the step's own output.
      EXPECT_TRUE(result);
      DBCommit(g_dbHandle);
      disconnect();
   }
};

// The pair covers both outcomes of the 70.44 back-port: this text is replaced by NULL, while the
// 64 hexadecimal digits of FINGERPRINT must come through untouched.
const char *const NOT_A_KEY = "not a public key";
const char *const FINGERPRINT = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// Seed values are SQL literals put into the statement as they stand, so text carries its own
// single quotes and numbers do not. The mapping method is quoted for nodes but bare for users,
// because the two columns have different types at this stage.
std::vector<Seed> KeyMappingSeeds()
{
   return {
       {"nodes", {{"id", "100"}, {"agent_cert_mapping_method", "'1'"}, {"agent_cert_mapping_data", std::string("'") + NOT_A_KEY + "'"}}},
       {"nodes", {{"id", "101"}, {"agent_cert_mapping_method", "'1'"}, {"agent_cert_mapping_data", std::string("'") + FINGERPRINT + "'"}}},
       {"users",
        {{"id", "100"}, {"name", "'mapped'"}, {"cert_mapping_method", "1"}, {"cert_mapping_data", std::string("'") + NOT_A_KEY + "'"}}}};
}

std::vector<Check> KeyMappingChecks(bool converted)
{
   return {{"SELECT agent_cert_mapping_data FROM nodes WHERE id=100", converted ? "<null>" : NOT_A_KEY},
           {"SELECT agent_cert_mapping_data FROM nodes WHERE id=101", FINGERPRINT},
           {"SELECT cert_mapping_data FROM users WHERE id=100", converted ? "<null>" : NOT_A_KEY}};
}

// One starting point for a full upgrade. The seeds are written before the tool runs, and the
// checks are read once the database has reached the last version.
struct ChainCase
{
   const char *name;
   int32_t minor;
   // Pairs of an older major and the level already reached in it. {62, 43} marks the change of
   // 70.43 as already applied through major 62, so the chain must pass over it; an empty list lets
   // the back-port run.
   SchemaLevels levels;
   std::vector<Seed> seeds;
   std::vector<Check> checks;
};

TEST_P(Major70UpgradeTest, ChainsReachTheFreshSchema)
{
   const std::string decommissionExpiry = "SELECT is_public FROM config WHERE var_name='Objects.Nodes.DefaultDecommissionExpirationTime'";
   // Cases start right before a step with a choice to make, so both of its branches are taken:
   // minor 28 still has the misspelt variable and 29 has the corrected one, while 43 and 44 each
   // run with and without the level for major 62.
   const ChainCase cases[] = {
       {"the whole major",
        0,
        {},
        {{"config", {{"var_name", "'Jira.Webhook.Port'"}, {"var_value", "'0'"}}}, {"config", {{"var_name", "'HelpDeskLink'"}}}},
        {{"SELECT count(*) FROM config WHERE var_name IN ('Jira.Webhook.Port','Jira.Webhook.Path','HelpDeskLink')", "0"},
         {"SELECT var_value FROM config WHERE var_name='Jira.Webhook.Enable'", "0"},
         {"SELECT data_type FROM config WHERE var_name='Jira.Webhook.Secret'", "P"},
         {"SELECT term FROM ha_lease WHERE lease_id=1", "0"},
         {"SELECT name FROM event_policy_chain WHERE chain_id=0", "Main"},
         {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.62'", "47"}}},
       {"SingeTablePerfData renamed",
        28,
        {},
        {},
        {{"SELECT var_value FROM metadata WHERE var_name='SingleTablePerfData'", "0"},
         {"SELECT count(*) FROM metadata WHERE var_name='SingeTablePerfData'", "0"}}},
       {"SingleTablePerfData already renamed", 29, {}, {}, {{"SELECT var_value FROM metadata WHERE var_name='SingleTablePerfData'", "0"}}},
       {"70.43 back-port runs", 43, {}, {}, {{decommissionExpiry, "Y"}}},
       {"70.43 back-port skipped", 43, {{62, 43}}, {}, {{decommissionExpiry, "<none>"}}},
       {"70.44 back-port runs", 44, {}, KeyMappingSeeds(), KeyMappingChecks(true)},
       {"70.44 back-port skipped", 44, {{62, 44}}, KeyMappingSeeds(), KeyMappingChecks(false)},
       {"the last steps",
        60,
        {},
        {},
        {{"SELECT var_value FROM config WHERE var_name='Client.RemoteControl.BlankScreenOnConnect'", "0"},
         {"SELECT count(*) FROM config WHERE var_name='Agent.TLS.ReverseTunnels'", "0"}}},
   };
   // Built once and only read afterwards, so all cases are compared with the same reference. Each
   // case gets its own database below, since an upgrade cannot be undone for the next one.
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{70, c.minor, c.levels, {}, ""}, c.seeds);
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      // Shows that the chain began at the seeded version. For minor 28 the text is "Upgrading from
      // version 70.28 to 70.29" with its line end, which keeps a longer minor number from matching
      // by its first digits.
      EXPECT_NE(result.output.find("Upgrading from version 70." + std::to_string(c.minor) + " to 70." + std::to_string(c.minor + 1) + "\n"),
                std::string::npos)
          << result.output;
      // The last minor of the major is written out here, so a new step after 70.66 needs this
      // number changed too.
      EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
      // Comparing with an empty list, rather than testing for emptiness, makes GoogleTest print
      // the differences when there are some.
      EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
      expectValues(db, c.checks);
   }
}

// An upgraded database serves the setting as a new one does: same value,
// default, type, flags and description.
TEST_P(Major70UpgradeTest, TransactionAgeSettingEqualsThatOfAFreshDatabase)
{
   // The first database gets its settings from the real initialization and the second from the
   // step at 70.62, so the two places that define this variable are held to each other and no
   // expected value is repeated here.
   FreshDatabase initialized(GetParam()), upgraded(GetParam());
   initialized.initRealSchema();
   build(upgraded, UpgradeFixture{70, 62, {}, {}, ""});
   ToolResult result = RunTool({"-c", upgraded.config(), "upgrade"});
   ASSERT_EQ(result.exitCode, 0) << result.output;
   EXPECT_NE(result.output.find("Upgrading from version 70.62 to 70.63\n"), std::string::npos) << result.output;
   for (const char *column :
        {"var_value", "default_value", "is_visible", "need_server_restart", "is_public", "data_type", "description", "units"})
   {
      std::string query = std::string("SELECT ") + column + " FROM config WHERE var_name='DBWriter.MaxTransactionAge'";
      std::string expected = initialized.queryValue(query);
      ASSERT_NE(expected, "<none>") << query;
      EXPECT_EQ(upgraded.queryValue(query), expected) << query;
   }
}

// The seeded user has id 7, so the new account must get 8; the group id 1073741825 must not push
// it higher. The group goes from 1 to 288230376151711745, which is 1 plus bit 58
// (288230376151711744), so the right it already had is kept.
TEST_P(Major70UpgradeTest, AiOperatorAccountGetsItsRights)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{70, 6, {}, {}, ""},
         {{"users", {{"id", "7"}, {"name", "'admin'"}}},
          {"user_groups", {{"id", "1073741825"}, {"name", "'Admins'"}, {"system_access", "1"}}}});
   runSteps(db, 7);
   // The two acl counts work together: the first says the account has two entries in total, the
   // second that two entries are for objects 1 and 2 with rights 17. Any extra entry would raise
   // only the first.
   expectValues(db, {{"SELECT id FROM users WHERE name='ai-operator'", "8"},
                     {"SELECT password FROM users WHERE id=8", "$$"},
                     {"SELECT system_access FROM users WHERE id=8", "9007199254740992"},
                     {"SELECT flags FROM users WHERE id=8", "84"},
                     {"SELECT description FROM users WHERE id=8", "AI operator account"},
                     {"SELECT count(*) FROM users WHERE id=8 AND guid<>''", "1"},
                     {"SELECT count(*) FROM acl WHERE user_id=8", "2"},
                     {"SELECT count(*) FROM acl WHERE user_id=8 AND object_id IN (1,2) AND access_rights=17", "2"},
                     {"SELECT system_access FROM user_groups WHERE id=1073741825", "288230376151711745"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "7"}});
}

// Rows before, and after each grant: a bit is added only where its condition holds and it is still clear.
TEST_P(Major70UpgradeTest, AccessBitsAreGrantedOnceWhereClear)
{
   // The condition for bit 29 (536870912) is bit 1, and for bit 30 (1073741824) it is bit 0. User
   // 5 holds both: 3 becomes 536870915 and then 1610612739. User 4 holds neither and stays at 0;
   // users 2 and 6 start with the new bit set.
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{70, 17, {}, {}, ""});
   struct Row
   {
      int user;
      const char *before, *afterBit29, *afterBit30;
   };
   const Row rows[] = {
       {1, "2", "536870914", "536870914"},  {2, "536870914", "536870914", "536870914"},    {3, "1", "1", "1073741825"}, {4, "0", "0", "0"},
       {5, "3", "536870915", "1610612739"}, {6, "1073741825", "1073741825", "1073741825"},
   };
   for (const Row &r : rows)
      ASSERT_TRUE(db.exec("INSERT INTO acl (object_id,user_id,access_rights) VALUES (1," + std::to_string(r.user) + "," + r.before + ")"));
   // The argument is a pointer to a member of Row, so one lambda can compare the table with either
   // column of expected values through r.*column.
   auto expectRights = [&db, &rows](const char *Row::*column)
   {
      for (const Row &r : rows)
         EXPECT_EQ(db.queryValue("SELECT access_rights FROM acl WHERE user_id=" + std::to_string(r.user)), r.*column) << "user " << r.user;
   };
   runSteps(db, 18);
   expectRights(&Row::afterBit29);
   // The repeat is what tells setting a bit from adding a number: a plain addition would turn
   // 536870914 into 1073741826, which is another set of rights altogether.
   runStepAgain(db, UpgradeFrom70_17To70_18);
   expectRights(&Row::afterBit29);
   // Continues on the same rows from 70.18, so the bit 29 results are the input of the later grant
   // and must survive the steps in between.
   runSteps(db, 24);
   expectRights(&Row::afterBit30);
   runStepAgain(db, UpgradeFrom70_23To70_24);
   expectRights(&Row::afterBit30);
}

// Bit 31 goes to entries holding a bit of the mask the script execution setting gives.
TEST_P(Major70UpgradeTest, ScriptExecutionSettingChoosesWhoGetsBit31)
{
   // Each case gives the expected rights for an entry that held only bit 0 and for one that held
   // only bit 1. The second is the same in all cases, since bit 1 is in both masks; the setting
   // decides only whether bit 0 counts as well.
   struct Case
   {
      const char *setting; // null: the variable is missing
      const char *bit0Only, *bit1Only;
   };
   // A true word in any letter case, a number other than zero and a missing variable all leave the
   // entry with rights 1 alone. With "no" or "0" the same entry becomes 1 + 2147483648 =
   // 2147483649.
   const Case cases[] = {
       {"TrUe", "1", "2147483650"},        {"7", "1", "2147483650"},         {nullptr, "1", "2147483650"},
       {"no", "2147483649", "2147483650"}, {"", "2147483649", "2147483650"}, {"0", "2147483649", "2147483650"},
   };
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{70, 24, {}, {}, ""});
   // The first run widens the column, so that the rows below fit on PostgreSQL.
   runStepAgain(db, UpgradeFrom70_24To70_25);
   // All cases share one database. That works because the acl table is emptied on each round and
   // the step deletes the variable itself, as the last check confirms, so the case with the
   // missing variable really finds none.
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.setting ? c.setting : "missing");
      ASSERT_TRUE(db.exec("DELETE FROM acl"));
      ASSERT_TRUE(db.exec("INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,1,1)"));
      ASSERT_TRUE(db.exec("INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,2,2)"));
      // Bit 31 and bit 1 together. The value is above 2147483647, the largest a signed 32-bit
      // column holds, and it must come out unchanged because the bit is already set.
      ASSERT_TRUE(db.exec("INSERT INTO acl (object_id,user_id,access_rights) VALUES (1,3,2147483650)"));
      if (c.setting != nullptr)
      {
         ASSERT_TRUE(
             db.exec(std::string("INSERT INTO config (var_name,var_value,is_visible,need_server_restart,is_public,data_type) VALUES "
                                 "('Objects.ScriptExecution.RequireWriteAccess','") +
                     c.setting + "',1,0,'N','S')"));
      }
      runStepAgain(db, UpgradeFrom70_24To70_25);
      expectValues(db, {{"SELECT access_rights FROM acl WHERE user_id=1", c.bit0Only},
                        {"SELECT access_rights FROM acl WHERE user_id=2", c.bit1Only},
                        {"SELECT access_rights FROM acl WHERE user_id=3", "2147483650"},
                        {"SELECT count(*) FROM config WHERE var_name='Objects.ScriptExecution.RequireWriteAccess'", "0"}});
   }
}

TEST_P(Major70UpgradeTest, ObjectAiDataBecomesMemoryEntries)
{
   // The second database has neither AI data nor users, so it shows that the step still creates
   // ai_memory and drops object_ai_data when there is nothing to move.
   FreshDatabase db(GetParam()), empty(GetParam());
   build(db,
         UpgradeFixture{70,
                        45,
                        {},
                        {"INSERT INTO object_ai_data (object_id,data_key,data_value) VALUES (7,'first','one')",
                         "INSERT INTO object_ai_data (object_id,data_key,data_value) VALUES (3,'second',NULL)"},
                        ""},
         {{"users", {{"id", "4"}, {"name", "'ai-operator'"}, {"system_access", "9007199254740992"}}},
          {"user_groups", {{"id", "1073741825"}, {"name", "'Admins'"}, {"system_access", "1152921504606846977"}}}});
   build(empty, UpgradeFixture{70, 45, {}, {}, ""});
   runSteps(db, 46);
   runSteps(empty, 46);
   // Entries are numbered from 1, and the NULL value stays NULL. The "<error>" for object_ai_data
   // means the query itself failed, as the table is gone. The account gains bit 60:
   // 9007199254740992 + 1152921504606846976 = 1161928703861587968. The group already had that bit
   // and keeps its value.
   expectValues(db, {{"SELECT count(*) FROM ai_memory", "2"},
                     {"SELECT scope_id FROM ai_memory WHERE id=1", "7"},
                     {"SELECT title FROM ai_memory WHERE id=1", "first"},
                     {"SELECT content FROM ai_memory WHERE id=1", "one"},
                     {"SELECT scope_id FROM ai_memory WHERE id=2", "3"},
                     {"SELECT content FROM ai_memory WHERE id=2", "<null>"},
                     {"SELECT count(*) FROM ai_memory WHERE scope_type='2' AND created_by='M' AND source_user_id=0 AND source_type='C' AND "
                      "source_id=0 AND created_at>0 AND updated_at=created_at AND locked='0' AND pending='0'",
                      "2"},
                     {"SELECT count(*) FROM object_ai_data", "<error>"},
                     {"SELECT system_access FROM users WHERE id=4", "1161928703861587968"},
                     {"SELECT system_access FROM user_groups WHERE id=1073741825", "1152921504606846977"}});
   expectValues(empty, {{"SELECT count(*) FROM ai_memory", "0"}, {"SELECT count(*) FROM object_ai_data", "<error>"}});
}

// A row that cannot be written fails the step; under -X the rows that were not moved stay where they were.
TEST_P(Major70UpgradeTest, RowsThatCannotMoveAreKept)
{
   // Builds the statements for a trigger that rejects one particular row, the one whose column
   // holds 'refused'. SQLite takes the condition and the error in the trigger itself; PostgreSQL
   // needs a function first, so the order of the two strings matters.
   auto refusing = [this](const std::string &table, const std::string &column) -> std::vector<std::string>
   {
      if (!postgres())
         return {"CREATE TRIGGER refuse BEFORE INSERT ON " + table + " WHEN NEW." + column +
                 "='refused' BEGIN SELECT RAISE(ABORT,'refused'); END"};
      return {"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW." + column +
                  "='refused' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
              "CREATE TRIGGER refuse BEFORE INSERT ON " + table + " FOR EACH ROW EXECUTE FUNCTION refuse()"};
   };
   // The query in kept counts the rows still in the source table after the run.
   struct Case
   {
      const char *name;
      int minor;
      std::vector<std::string> seedRows;
      std::string kept;
   };
   // ai_memory holds a row, so that the step keeps it, with its trigger, rather than create it anew.
   std::vector<std::string> memory = {
       "CREATE TABLE ai_memory (id integer not null, scope_type char(1) not null, scope_id integer not null, title varchar(127) not null, "
       "content text null, created_by char(1) not null, source_user_id integer not null, source_type char(1) not null, source_id integer "
       "not "
       "null, created_at integer not null, updated_at integer not null, locked char(1) not null, pending char(1) not null, PRIMARY "
       "KEY(id))",
       "INSERT INTO ai_memory VALUES (100,'0',0,'older','','M',0,'C',0,0,0,'0','0')",
       "INSERT INTO object_ai_data (object_id,data_key,data_value) VALUES (7,'good','one')",
       "INSERT INTO object_ai_data (object_id,data_key,data_value) VALUES (7,'refused','two')"};
   // The trigger statements come last, because the ai_memory trigger can only be created once the
   // table exists.
   for (const std::string &sql : refusing("ai_memory", "title"))
      memory.push_back(sql);
   std::vector<std::string> profiles = {
       "INSERT INTO userdb_custom_attributes (object_id,attr_name,attr_value) VALUES (5,'.good','one')",
       "INSERT INTO userdb_custom_attributes (object_id,attr_name,attr_value) VALUES (5,'.refused','two')"};
   for (const std::string &sql : refusing("user_profiles", "var_name"))
      profiles.push_back(sql);
   const Case cases[] = {
       {"AI data", 45, memory, "SELECT count(*) FROM object_ai_data"},
       {"user attributes", 52, profiles, "SELECT count(*) FROM userdb_custom_attributes WHERE attr_name LIKE '.%'"},
   };
   // Each source has one row that can be written and one that cannot, yet 2 rows are expected with
   // and without -X. So the good row too must still be in the source after a partial move.
   for (const Case &c : cases)
   {
      // SQLite rebuilds user_profiles in this very step, and a rebuilt table has no trigger.
      if (!postgres() && (c.minor == 52))
         continue;
      // The same seeds need a new database for each setting, since the run under -X moves the
      // version on.
      for (bool ignoreErrors : {false, true})
      {
         SCOPED_TRACE(std::string(c.name) + (ignoreErrors ? " under -X" : ""));
         FreshDatabase db(GetParam());
         build(db, UpgradeFixture{70, c.minor, {}, c.seedRows, ""}, {{"users", {{"id", "5"}, {"name", "'someone'"}}}});
         std::string output = runSteps(db, c.minor + 1, ignoreErrors);
         // One comparison covers both directions: the rollback message must appear without -X and
         // must be absent with it.
         EXPECT_EQ(output.find("Rolling back last stage") != std::string::npos, !ignoreErrors) << output;
         // For the AI data case the version stays at 45 when the step fails and becomes 46 when
         // errors are ignored.
         expectValues(
             db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", std::to_string(c.minor + (ignoreErrors ? 1 : 0))},
                  {c.kept, "2"}});
      }
   }
}

TEST_P(Major70UpgradeTest, RackDataTablesAreCreatedWhereMissing)
{
   const std::vector<std::string> existingTables = {
       "CREATE TABLE idata_11 (item_id integer not null, idata_timestamp bigint not null, idata_value varchar(255) null, raw_value "
       "varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
       "CREATE TABLE idata_12 (item_id integer not null, idata_timestamp bigint not null, idata_value varchar(255) null, raw_value "
       "varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
       "CREATE TABLE tdata_12 (item_id integer not null, tdata_timestamp bigint not null, tdata_value text null, PRIMARY "
       "KEY(item_id,tdata_timestamp))"};
   // The racks cover the three states: 10 has no data table, 11 has only idata and 12 has both.
   // With per-object tables three are therefore created; with the single table setting none may
   // be, although the same ones are missing.
   for (int singleTable : {0, 1})
   {
      SCOPED_TRACE("SingleTablePerfData " + std::to_string(singleTable));
      FreshDatabase db(GetParam());
      UpgradeFixture fixture{70, 32, {}, existingTables, ""};
      fixture.singleTablePerfData = singleTable;
      build(db, fixture, {{"racks", {{"id", "10"}}}, {"racks", {{"id", "11"}}}, {"racks", {{"id", "12"}}}});
      std::string output = runSteps(db, 33);
      std::string created;
      // Picks the matching lines out of the whole output, each with its line end, by searching on
      // from just after the last hit. The joined text then checks the number of tables created and
      // their order as well as their names.
      for (size_t at = output.find("Creating missing table"); at != std::string::npos; at = output.find("Creating missing table", at + 1))
         created += output.substr(at, output.find('\n', at) - at + 1);
      // Captured output is no terminal, so the bold codes around the names are left out.
      const char *expected = "Creating missing table idata_10...\n"
                             "Creating missing table tdata_10...\n"
                             "Creating missing table tdata_11...\n";
      EXPECT_EQ(created, singleTable ? "" : expected);
      // An empty table answers "0" and a table that does not exist answers "<error>", so the same
      // queries prove creation in one mode and its absence in the other.
      const char *madeTable = singleTable ? "<error>" : "0";
      expectValues(db, {{"SELECT count(*) FROM idata_10", madeTable},
                        {"SELECT count(*) FROM tdata_10", madeTable},
                        {"SELECT count(*) FROM tdata_11", madeTable},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "33"}});
   }
}

// Describes what the device backup module left behind: its recorded version, if any, and its table
// with or without the newer column.
struct DeviceConfigCase
{
   const char *name;
   int32_t schemaVersion; // -1: no "CfgbackupSchemaVersion"
   std::vector<std::string> seedRows;
   const char *lastCheckTime;
};

TEST_P(Major70UpgradeTest, DeviceConfigTableIsCreatedOrCompleted)
{
   const std::string row = "INSERT INTO device_configs (id,node_id,backup_time) VALUES (1,2,500)";
   // Where last_check_time has to be added, it takes the value of backup_time, here 500. Module
   // version 2 already has the column, and its 700 differs from 500 on purpose, so a step that
   // filled it again would be noticed. A table that was dropped comes back empty.
   const DeviceConfigCase cases[] = {
       {"no table", -1, {"DROP TABLE device_configs"}, "<none>"},
       {"module version 1", 1, {row}, "500"},
       {"no module version", -1, {row}, "500"},
       {"module version 2",
        2,
        {"ALTER TABLE device_configs ADD last_check_time integer",
         "INSERT INTO device_configs (id,node_id,backup_time,last_check_time) VALUES (1,2,500,700)"},
        "700"},
   };
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   for (const DeviceConfigCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      UpgradeFixture fixture{70, 55, {}, c.seedRows, ""};
      fixture.deviceConfigSchemaVersion = c.schemaVersion;
      build(db, fixture);
      // The fixture starts at 70.55 and the tool runs to the end, because only a database at the
      // last version can be compared with the fresh schema.
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
      expectValues(db, {{"SELECT last_check_time FROM device_configs WHERE id=1", c.lastCheckTime},
                        {"SELECT count(*) FROM metadata WHERE var_name='CfgbackupSchemaVersion'", "0"}});
   }
}

// The closing step brings the forms older steps left to those of a new
// database with the values converted, none lost; a second run changes nothing.
TEST_P(Major70UpgradeTest, ClosingStepConvertsTheValuesItsColumnsHold)
{
   FreshDatabase fresh(GetParam()), db(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   // Each seed is a value whose form has to change: hexadecimal text that becomes bytes, in both
   // letter cases, 'zz' that is no hexadecimal and becomes NULL, a speed of 'fast' that becomes
   // -1, and NULLs that become 0. The two deleted map nodes share map 1 and must both survive.
   build(db, UpgradeFixture{70, 64, LevelsOfOlderMajors(70), {}, ""},
         {{"nodes", {{"id", "100"}, {"agent_cert_mapping_method", "'2'"}, {"snmp_engine_id", "'80001f8804'"}, {"snmp_context_engine_id", "'zz'"}}},
          {"nodes", {{"id", "101"}, {"agent_cert_mapping_method", "NULL"}, {"snmp_engine_id", "'ABCDEF'"}, {"fail_time_snmp", "2147483647"}}},
          {"notification_log", {{"id", "1"}, {"success", "'1'"}, {"event_code", "NULL"}}},
          {"notification_log", {{"id", "2"}, {"success", "'0'"}, {"event_code", "17"}}},
          {"mobile_devices", {{"id", "100"}, {"speed", "'12.5'"}}},
          {"mobile_devices", {{"id", "101"}, {"speed", "'fast'"}}},
          {"thresholds", {{"threshold_id", "1"}, {"state_before_maint", "NULL"}}},
          {"network_map_deleted_nodes", {{"map_id", "1"}, {"object_id", "100"}, {"element_index", "3"}}},
          {"network_map_deleted_nodes", {{"map_id", "1"}, {"object_id", "101"}, {"element_index", "4"}}},
          {"address_lists", {{"list_type", "1"}, {"addr1", "'10.0.0.1'"}, {"comments", "'kept'"}}}});
   ToolResult result = RunTool({"-c", db.config(), "upgrade"});
   ASSERT_EQ(result.exitCode, 0) << result.output;
   EXPECT_NE(result.output.find("Giving table nodes the form of a new database"), std::string::npos) << result.output;
   EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
   // Reads the stored bytes back as text. PostgreSQL's encode gives lower case and SQLite's hex
   // gives upper case, so the first is raised to let one expected value serve both engines.
   std::string hex = postgres() ? "upper(encode(snmp_engine_id,'hex'))" : "hex(snmp_engine_id)";
   expectValues(db, {{"SELECT agent_cert_mapping_method FROM nodes WHERE id=100", "2"},
                     {"SELECT agent_cert_mapping_method FROM nodes WHERE id=101", "0"},
                     {"SELECT " + hex + " FROM nodes WHERE id=100", "80001F8804"},
                     {"SELECT " + hex + " FROM nodes WHERE id=101", "ABCDEF"},
                     {"SELECT count(*) FROM nodes WHERE id=100 AND snmp_context_engine_id IS NULL", "1"},
                     {"SELECT fail_time_snmp FROM nodes WHERE id=101", "2147483647"},
                     {"SELECT success FROM notification_log WHERE id=1", "1"},
                     {"SELECT success FROM notification_log WHERE id=2", "0"},
                     {"SELECT event_code FROM notification_log WHERE id=1", "0"},
                     {"SELECT speed FROM mobile_devices WHERE id=100", "12.5"},
                     {"SELECT speed FROM mobile_devices WHERE id=101", "-1"},
                     {"SELECT state_before_maint FROM thresholds WHERE threshold_id=1", "0"},
                     {"SELECT count(*) FROM network_map_deleted_nodes WHERE map_id=1", "2"},
                     {"SELECT comments FROM address_lists WHERE addr1='10.0.0.1'", "kept"}});
   // What the old forms refused now fits.
   EXPECT_TRUE(db.exec("UPDATE nodes SET fail_time_snmp=4294967296 WHERE id=101"));
   // 300 characters, to show that the comments column has grown.
   EXPECT_TRUE(db.exec("UPDATE address_lists SET comments='" + std::string(300, 'c') + "'"));
   // Copies the single row with the same addresses, which a unique key over those columns would
   // reject; the later count of 2 relies on it.
   EXPECT_TRUE(db.exec("INSERT INTO address_lists (list_type,community_id,zone_uin,proxy_id,addr_type,addr1,addr2) "
                       "SELECT list_type,community_id,zone_uin,proxy_id,addr_type,addr1,addr2 FROM address_lists"));
   // The second run meets data already in the new form. The engine id must still read 80001F8804,
   // since treating its bytes as hexadecimal text again would lose it, and 4294967296 and the
   // doubled address row must remain.
   runStepAgain(db, UpgradeFrom70_64To70_65);
   expectValues(db, {{"SELECT fail_time_snmp FROM nodes WHERE id=101", "4294967296"},
                     {"SELECT " + hex + " FROM nodes WHERE id=100", "80001F8804"},
                     {"SELECT count(*) FROM address_lists", "2"}});
   EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
}

// On SQLite the single and per-object value tables, with their rows, come out
// WITHOUT ROWID; aggregates and moved old tables stay as they were.
TEST_P(Major70UpgradeTest, CollectedDataTablesAreStoredInKeyOrder)
{
   // The rows of idata_11 are inserted out of key order, with item 5 at 2000 before 1000 and item
   // 4 last, so the rebuild has to sort them. The idata_1h_ and idata_v5_ tables have names that
   // begin like a value table's, to show that the prefix alone does not select a table.
   const std::vector<std::string> tables = {
       "CREATE TABLE idata_11 (item_id integer not null, idata_timestamp bigint not null, idata_value varchar(255) null, raw_value "
       "varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
       "CREATE TABLE tdata_11 (item_id integer not null, tdata_timestamp bigint not null, tdata_value text null, PRIMARY "
       "KEY(item_id,tdata_timestamp))",
       "CREATE TABLE idata_1h_11 (item_id integer not null, bucket_start bigint not null, min_value real null, max_value real null, "
       "avg_value real null, sample_count integer not null, PRIMARY KEY(item_id,bucket_start))",
       "CREATE TABLE idata_v5_11 (item_id integer not null, idata_timestamp integer not null, idata_value varchar(255) null, "
       "raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
       "INSERT INTO idata_11 (item_id,idata_timestamp,idata_value,raw_value) VALUES (5,2000,'2','2'),(5,1000,'1','1'),(4,3000,'x',NULL)",
       "INSERT INTO tdata_11 (item_id,tdata_timestamp,tdata_value) VALUES (6,1000,'table')",
       "INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (7,1000,'7','7')"};
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{70, 65, {}, tables, ""});
   std::string output = runSteps(db, 66);
   bool sqlite = GetParam() == Engine::SQLite;
   EXPECT_EQ(output.find("Storing table idata_11 in key order...\n") != std::string::npos, sqlite) << output;
   // PostgreSQL keeps its tables' form: nothing there to read.
   auto keyOrdered = [sqlite](const std::string &table, bool expected) {
      return sqlite ? Check{"SELECT wr FROM pragma_table_list WHERE schema='main' AND name='" + table + "'", expected ? "1" : "0"}
                    : Check{"SELECT 0", "0"};
   };
   expectValues(db, {keyOrdered("idata", true), keyOrdered("tdata", true), keyOrdered("idata_11", true), keyOrdered("tdata_11", true),
                     keyOrdered("idata_1h_11", false), keyOrdered("idata_v5_11", false),
                     {"SELECT count(*) FROM idata_11", "3"},
                     {"SELECT idata_value FROM idata_11 WHERE item_id=5 AND idata_timestamp=1000", "1"},
                     {"SELECT tdata_value FROM tdata_11 WHERE item_id=6", "table"},
                     {"SELECT idata_value FROM idata WHERE item_id=7", "7"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "66"}});
}

// A per-object database of hundreds of tables: each comes out as a new
// object's table is created, with its rows, whether the rebuild moved it
// under its name by a rename (the table longer than the schema) or copied
// it back (the others).
TEST_P(Major70UpgradeTest, PerObjectTablesOfALargeSchemaEqualNewOnes)
{
   const uint32_t objects = 200;
   // SQLite reports a column's type as it was declared, and form() below compares that text, so
   // the seeded tables use the type name that belongs to the engine.
   const std::string tableValue = postgres() ? "text" : "varchar";
   std::vector<std::string> tables;
   for (uint32_t id = 1; id <= objects; id++)
   {
      std::string n = std::to_string(id);
      tables.push_back("CREATE TABLE idata_" + n + " (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) null,"
                       "raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))");
      tables.push_back("CREATE TABLE tdata_" + n + " (item_id integer not null,tdata_timestamp bigint not null,tdata_value " + tableValue +
                       " null,PRIMARY KEY(item_id,tdata_timestamp))");
      tables.push_back("INSERT INTO idata_" + n + " (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + n + ",1000,'v" + n + "',NULL)");
   }
   // Makes tdata_1 the one large table, with timestamps 1 to 3000 so that no two rows share a key.
   // Their sum, 3000 * 3001 / 2 = 4501500, is checked at the end and would reveal a lost or
   // altered timestamp that a count might miss.
   tables.push_back("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                    "INSERT INTO tdata_1 (item_id,tdata_timestamp,tdata_value) SELECT 1,i,'t' FROM n");
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{70, 65, {}, tables, ""});
   runSteps(db, 66);

   // The reference tables come from the program's own creation functions in an otherwise unseeded
   // database, so a later change to those functions shows up here as a difference.
   FreshDatabase created(GetParam());
   connect(created);
   for (uint32_t id = 1; id <= objects; id++)
      ASSERT_TRUE(CreateIDataTable(g_dbHandle, id) && CreateTDataTable(g_dbHandle, id)) << id;
   disconnect();

   // Condenses a table's form into one string: column names, types and nullability in order, and
   // for SQLite also the key position and whether the table is WITHOUT ROWID. The name notnull is
   // in double quotes because SQLite has a keyword spelt the same.
   auto form = [this](const std::string &table) {
      return postgres() ? "SELECT string_agg(column_name||':'||data_type||':'||is_nullable, ',' ORDER BY ordinal_position) FROM "
                          "information_schema.columns WHERE table_schema=current_schema() AND table_name='" + table + "'"
                        : "SELECT group_concat(name||':'||type||':'||\"notnull\"||':'||pk, ',')||' wr '||(SELECT wr FROM pragma_table_list "
                          "WHERE schema='main' AND name='" + table + "') FROM pragma_table_info('" + table + "')";
   };
   for (uint32_t id = 1; id <= objects; id++)
   {
      for (const char *prefix : {"idata_", "tdata_"})
      {
         std::string table = prefix + std::to_string(id);
         EXPECT_EQ(db.queryValue(form(table)), created.queryValue(form(table))) << table;
      }
      // Each table got a value made from its own id, such as 'v17' in idata_17, so rows copied
      // into the wrong table would be found even though all tables have the same form.
      EXPECT_EQ(db.queryValue("SELECT idata_value FROM idata_" + std::to_string(id) + " WHERE item_id=" + std::to_string(id)),
                "v" + std::to_string(id));
   }
   // The last query looks for helper tables left over from the rebuild. PostgreSQL has no
   // sqlite_master, so there the query must fail.
   expectValues(db, {{"SELECT count(*) FROM tdata_1", "3000"},
                     {"SELECT sum(tdata_timestamp) FROM tdata_1", "4501500"},
                     {"SELECT count(*) FROM sqlite_master WHERE name LIKE 'ovdb_rebuild_%'", postgres() ? "<error>" : "0"}});
}

// Runs every test above once for each engine, which GetParam() returns inside the test; EngineName
// supplies the suffix that tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, Major70UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
