// The steps of majors 21 and 22 on real fixtures: the undo rows that take a
// database back to the starts of both majors, the chains that must end
// equal to the fixture at 30.0, and the rows single steps write, checked
// right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

namespace
{
using Check = std::pair<std::string, std::string>; // query, first value expected

class Major21And22UpgradeTest : public testing::TestWithParam<Engine>
{
 protected:
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }

   // The fixture at major.minor with the test's statements run last.
   void build(FreshDatabase &db, int32_t major, int32_t minor, const SchemaLevels &levels = {},
              const std::vector<std::string> &seedRows = {})
   {
      UpgradeFixture fixture{major, minor, levels, seedRows, ""};
      // The data layout row comes with step 22.45 to 22.46.
      if ((major == 21) || ((major == 22) && (minor < 46)))
         fixture.singleTablePerfData = -1;
      ASSERT_EQ(BuildUpgradeFixture(db, fixture), "");
   }

   void seed(const FreshDatabase &db, const std::string &table, const std::map<std::string, std::string> &values)
   {
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      EXPECT_TRUE(InsertSeedRow(handle, postgres(), table, values)) << table;
      DBDisconnect(handle);
   }

   // The program's dispatcher in this process, stopped before the step at
   // the stop version unless it is 0.0; its output.
   std::string runDispatcher(const FreshDatabase &db, bool (*dispatcher)(), int32_t stopMajor = 0, int32_t stopMinor = 0)
   {
      g_dbHandle = db.connect();
      EXPECT_NE(g_dbHandle, nullptr);
      if (g_dbHandle == nullptr)
         return "";
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      if (stopMajor != 0)
         SetUpgradeStopVersion(stopMajor, stopMinor);
      testing::internal::CaptureStdout();
      dispatcherResult = dispatcher();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   void TearDown() override { disconnect(); }

   // Statements that make a write of the table fail wherever the condition holds for the new row.
   std::vector<std::string> refusing(const std::string &table, const std::string &condition) const
   {
      if (!postgres())
         return {
             "CREATE TRIGGER refuse_insert BEFORE INSERT ON " + table + " WHEN " + condition + " BEGIN SELECT RAISE(ABORT,'refused'); END",
             "CREATE TRIGGER refuse_update BEFORE UPDATE ON " + table + " WHEN " + condition + " BEGIN SELECT RAISE(ABORT,'refused'); END"};
      return {"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF " + condition +
                  " THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
              "CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON " + table + " FOR EACH ROW EXECUTE FUNCTION refuse()"};
   }
   std::vector<std::string> notRefusing(const std::string &table) const
   {
      if (!postgres())
         return {"DROP TRIGGER refuse_insert", "DROP TRIGGER refuse_update"};
      return {"DROP TRIGGER refuse ON " + table, "DROP FUNCTION refuse()"};
   }

   // The background upgrades the steps registered, run as the tool's command runs them.
   void runBackgroundUpgrades(const FreshDatabase &db)
   {
      g_dbHandle = db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      testing::internal::CaptureStdout();
      bool done = RunPendingOnlineUpgrades();
      std::string output = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(done) << output;
      disconnect();
   }

   // The dispatcher's last step is the one named, and it was rolled back
   // (the failing statement's own text may stand between the two lines).
   static void expectRolledBackAt(const std::string &output, const std::string &step)
   {
      size_t start = output.find("Upgrading from version " + step + "\n");
      ASSERT_NE(start, std::string::npos) << output;
      EXPECT_NE(output.find("Rolling back last stage due to upgrade errors...\n", start), std::string::npos) << output;
      EXPECT_EQ(output.find("Upgrading from version", start + 1), std::string::npos) << output;
   }

   static std::string version(const FreshDatabase &db)
   {
      return db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
             db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
   }

   static void expectValues(const FreshDatabase &db, const std::vector<Check> &checks)
   {
      for (const Check &check : checks)
         EXPECT_EQ(db.queryValue(check.first), check.second) << check.first;
   }

   bool dispatcherResult = false;

 private:
   static void disconnect()
   {
      if (g_dbHandle != nullptr)
         DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
      g_ignoreErrors = false;
   }
};

std::string SchemaLevelQuery(int32_t major)
{
   return "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel." + std::to_string(major) + "'";
}

// Both majors lead to 30.0; a fixture of major 21 gets none of major 22's
// changes, and the rows of majors 21 to 40 apply all the way down.
TEST_P(Major21And22UpgradeTest, UndoRowsTakeBothMajorsBack)
{
   struct Case
   {
      int32_t major, minor;
      std::vector<const char *> present, absent; // "table.column" or a table
   };
   const Case cases[] = {
       {40, 0, {"slm_checks.reason", "node_links", "dc_targets.config_poll_timestamp"}, {"business_service_checks", "pollable_objects"}},
       {30,
        0,
        {"nodes.fail_time_snmp", "nodes.rack_orientation", "zone_proxies", "dct_threshold_instances.instance_id"},
        {"zones.proxy_node"}},
       {22,
        23,
        {"dct_threshold_instances.row", "dct_threshold_instances.maint_copy"},
        {"dct_threshold_instances.row_number", "actions.guid"}},
       {22,
        22,
        {"object_properties.maint_mode", "nodes.fail_time_snmp"},
        {"dct_threshold_instances.row", "dct_threshold_instances.maint_copy"}},
       {22, 12, {"ap_common.flags", "zones.proxy_node"}, {"alarms.zone_uin", "nodes.agent_id", "certificate_action_log"}},
       {22,
        0,
        {"nodes.fail_time_agent", "nodes.rack_image"},
        {"nodes.rack_orientation", "dci_access", "nodes.rack_image_rear", "ap_common.flags"}},
       {21,
        1,
        {"nodes.rack_image", "zones.proxy_node"},
        {"nodes.fail_time_snmp", "chassis.rack_orientation", "zone_proxies", "dci_access"}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      FreshDatabase db(GetParam());
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{c.major, c.minor, LevelsOfOlderMajors(c.major), {}, ""}), "");
      auto probe = [&db](const std::string &name)
      {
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

struct ChainTo30Case
{
   const char *name;
   int32_t major, minor;
   SchemaLevels levels;
   bool (*dispatcher)();
   const char *firstLine;
   SchemaLevels levelsAt30; // those the chain ends with, for the fixture it is compared with
   std::vector<Check> checks;
};

// Each start runs to 30.0 and then matches the fixture at 30.0 with the
// levels the run leaves; a step 22.3 to 22.4 that ran where the level of 21
// says the rack orientation is there would fail on the existing columns.
TEST_P(Major21And22UpgradeTest, ChainsReachTheFixtureAt30)
{
   const ChainTo30Case cases[] = {
       {"21.1", 21, 1, {}, UpgradeFromV21, "Upgrading from version 21.1 to 21.2\n", {{21, 5}}, {{SchemaLevelQuery(22), "<none>"}}},
       {"22.0 created at 22",
        22,
        0,
        {},
        UpgradeFromV22,
        "Upgrading from version 22.0 to 22.1\n",
        {{21, 5}, {22, 59}},
        {{"SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'", "160015"},
         {"SELECT var_value FROM metadata WHERE var_name='SingeTablePerfData'", "0"}}},
       {"22.0 with the rack orientation of 21",
        22,
        0,
        {{21, 5}},
        UpgradeFromV22,
        "Upgrading from version 22.3 to 22.4\n",
        {{21, 5}, {22, 59}},
        {}},
       {"22.0 with a later major's level only",
        22,
        0,
        {{30, 102}},
        UpgradeFromV22,
        "Upgrading from version 22.3 to 22.4\n",
        {{22, 59}, {30, 102}},
        {{SchemaLevelQuery(21), "<none>"}}},
       {"22.22",
        22,
        22,
        {},
        UpgradeFromV22,
        "Upgrading from version 22.22 to 22.24\nUpgrading from version 22.24 to 22.25\n",
        {{22, 59}},
        {}},
       {"22.23",
        22,
        23,
        {},
        UpgradeFromV22,
        "Upgrading from version 22.23 to 22.24\nUpgrading from version 22.24 to 22.25\n",
        {{22, 59}},
        {}},
   };
   for (const ChainTo30Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam()), at30(GetParam());
      build(db, c.major, c.minor, c.levels);
      build(at30, 30, 0, c.levelsAt30);
      std::string output = runDispatcher(db, c.dispatcher);
      EXPECT_TRUE(dispatcherResult) << output;
      EXPECT_NE(output.find(c.firstLine), std::string::npos) << output;
      EXPECT_EQ(output.find("22.23"), (c.minor == 23) ? output.find("22.23") : std::string::npos) << output;
      EXPECT_EQ(version(db), "30.0");
      for (const auto &[major, level] : c.levelsAt30)
         EXPECT_EQ(db.queryValue(SchemaLevelQuery(major)), std::to_string(level)) << major;
      expectValues(db, c.checks);
      if (c.dispatcher == UpgradeFromV22)
         runBackgroundUpgrades(db);
      EXPECT_EQ(CompareWithFreshSchema(db, at30), std::vector<std::string>{});
   }
}

// The entries of user -2147483647 that hold right 1 gain the three rights
// of 0x70000; others, and entries of other users, stay as they are.
TEST_P(Major21And22UpgradeTest, AclEntriesOfTheFirstUserGainRights)
{
   struct Entry
   {
      int object, user;
      int64_t before, after;
   };
   const std::vector<std::vector<Entry>> cases = {
       {},
       {{1, -2147483647, 2, 2}, {2, -2147483647, 0, 0}},
       {{1, -2147483647, 1, 458753},
        {2, -2147483647, 2, 2},
        {3, -2147483647, 458753, 458753},
        {4, -2147483647, 3, 458755},
        {5, -2147483647, -2147483647, -2147024895},
        {1, 5, 1, 1}},
   };
   for (const std::vector<Entry> &entries : cases)
   {
      SCOPED_TRACE(entries.size());
      FreshDatabase db(GetParam());
      std::vector<std::string> rows;
      for (const Entry &e : entries)
         rows.push_back("INSERT INTO acl (object_id,user_id,access_rights) VALUES (" + std::to_string(e.object) + "," +
                        std::to_string(e.user) + "," + std::to_string(e.before) + ")");
      build(db, 21, 3, {}, rows);
      runDispatcher(db, UpgradeFromV21, 21, 4);
      EXPECT_EQ(version(db), "21.4");
      for (const Entry &e : entries)
         EXPECT_EQ(db.queryValue("SELECT access_rights FROM acl WHERE object_id=" + std::to_string(e.object) +
                                 " AND user_id=" + std::to_string(e.user)),
                   std::to_string(e.after))
             << e.object << " " << e.user;
   }
}

// A NOT NULL constraint that cannot be set leaves its column nullable, and the step passes.
TEST_P(Major21And22UpgradeTest, FailureTimesKeepNullsWhereTheConstraintFails)
{
   FreshDatabase db(GetParam());
   build(db, 21, 2);
   seed(db, "nodes", {{"id", "100"}});
   // Whatever the step writes, the SNMP failure time of the node stays NULL.
   std::vector<std::string> keepNull =
       postgres()
           ? std::vector<std::string>{"CREATE FUNCTION keep_null() RETURNS trigger AS $$ BEGIN NEW.fail_time_snmp := NULL; RETURN NEW; "
                                      "END $$ LANGUAGE plpgsql",
                                      "CREATE TRIGGER keep_null BEFORE UPDATE ON nodes FOR EACH ROW EXECUTE FUNCTION keep_null()"}
           : std::vector<std::string>{"CREATE TRIGGER keep_null AFTER UPDATE OF fail_time_snmp ON nodes BEGIN UPDATE nodes SET "
                                      "fail_time_snmp=NULL WHERE id=NEW.id; END"};
   for (const std::string &statement : keepNull)
      ASSERT_TRUE(db.exec(statement)) << statement;
   std::string output = runDispatcher(db, UpgradeFromV21, 21, 3);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "3"},
                     {"SELECT count(*) FROM nodes WHERE id=100 AND fail_time_snmp IS NULL", "1"},
                     {"SELECT fail_time_agent FROM nodes WHERE id=100", "0"}});
   EXPECT_FALSE(db.exec("UPDATE nodes SET fail_time_agent=NULL WHERE id=100"));
}

// The zone columns stay empty for the background upgrade that the step
// registers; a registration that fails fails the step, which is rolled back.
TEST_P(Major21And22UpgradeTest, ZoneColumnsWaitForTheirBackgroundUpgrade)
{
   const char *const tables[] = {"alarms", "event_log", "snmp_trap_log", "syslog"};
   FreshDatabase db(GetParam()), refused(GetParam());
   build(db, 22, 20);
   seed(db, "alarms", {{"alarm_id", "7"}});
   runDispatcher(db, UpgradeFromV22, 22, 21);
   EXPECT_EQ(version(db), "22.21");
   EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'"), "160015");
   EXPECT_EQ(db.queryValue("SELECT count(*) FROM alarms WHERE alarm_id=7 AND zone_uin IS NULL"), "1");
   for (const char *table : tables)
      EXPECT_EQ(db.queryValue(std::string("SELECT count(zone_uin) FROM ") + table), "0") << table;

   build(refused, 22, 20, {}, refusing("metadata", "NEW.var_name='PendingOnlineUpgrades' AND NEW.var_value<>''"));
   std::string output = runDispatcher(refused, UpgradeFromV22, 22, 21);
   EXPECT_FALSE(dispatcherResult);
   expectRolledBackAt(output, "22.20 to 22.21");
   EXPECT_EQ(version(refused), "22.20");
   EXPECT_EQ(refused.queryValue("SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'"), "");
   for (const char *table : tables)
      EXPECT_EQ(refused.queryValue(std::string("SELECT count(zone_uin) FROM ") + table), "<error>") << table;
}

// Every zone gets its proxy row, also one whose proxy is 0.
TEST_P(Major21And22UpgradeTest, ZoneProxiesMoveToTheirTable)
{
   FreshDatabase db(GetParam());
   build(db, 22, 55);
   seed(db, "zones", {{"id", "4"}, {"proxy_node", "0"}});
   seed(db, "zones", {{"id", "5"}, {"proxy_node", "17"}});
   runDispatcher(db, UpgradeFromV22, 22, 56);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "56"},
                     {"SELECT count(*) FROM zone_proxies", "2"},
                     {"SELECT proxy_node FROM zone_proxies WHERE object_id=4", "0"},
                     {"SELECT proxy_node FROM zone_proxies WHERE object_id=5", "17"},
                     {"SELECT count(proxy_node) FROM zones", "<error>"}});
}

// Threshold instances are numbered in read order; two that differ only in
// their maintenance copy get numbers of their own.
TEST_P(Major21And22UpgradeTest, ThresholdInstancesGetNumbers)
{
   FreshDatabase db(GetParam()), empty(GetParam());
   build(db, 22, 53);
   build(empty, 22, 53);
   seed(db, "dct_threshold_instances", {{"threshold_id", "3"}, {"instance", "'eth0'"}, {"maint_copy", "'0'"}});
   seed(db, "dct_threshold_instances", {{"threshold_id", "3"}, {"instance", "'eth0'"}, {"maint_copy", "'1'"}});
   runDispatcher(db, UpgradeFromV22, 22, 54);
   runDispatcher(empty, UpgradeFromV22, 22, 54);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "54"},
                     {"SELECT count(DISTINCT instance_id) FROM dct_threshold_instances WHERE threshold_id=3", "2"},
                     {"SELECT count(*) FROM dct_threshold_instances WHERE instance_id IN (1,2)", "2"}});
   expectValues(empty, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "54"},
                        {"SELECT count(instance_id) FROM dct_threshold_instances", "0"}});
   // The new key holds the number, not the maintenance copy.
   EXPECT_FALSE(db.exec("INSERT INTO dct_threshold_instances (threshold_id,instance_id,instance,maint_copy,row_number,tt_row_number) "
                        "VALUES (3,1,'eth1','0',0,0)"));
}

TEST_P(Major21And22UpgradeTest, SingleDataTablesGetTheirLayoutRow)
{
   FreshDatabase db(GetParam());
   build(db, 22, 45);
   ASSERT_EQ(db.queryValue("SELECT count(*) FROM metadata WHERE var_name='SingeTablePerfData'"), "0");
   runDispatcher(db, UpgradeFromV22, 22, 46);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SingeTablePerfData'", "0"},
                     {"SELECT count(*) FROM idata", "0"},
                     {"SELECT count(*) FROM tdata", "0"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "46"}});
}

// A step that fails stops the chain at its version, rolled back; once the
// fault is gone a second run goes on from there to 30.0.
TEST_P(Major21And22UpgradeTest, FailedStepStopsTheChainUntilItsFaultIsGone)
{
   FreshDatabase db(GetParam());
   build(db, 22, 0, {}, refusing("config", "NEW.var_name='DBWriter.DataQueues'"));
   std::string output = runDispatcher(db, UpgradeFromV22);
   EXPECT_FALSE(dispatcherResult);
   expectRolledBackAt(output, "22.16 to 22.17");
   EXPECT_EQ(version(db), "22.16");
   EXPECT_EQ(db.queryValue("SELECT count(*) FROM config WHERE var_name='DBWriter.DataQueues'"), "0");

   for (const std::string &statement : notRefusing("config"))
      ASSERT_TRUE(db.exec(statement)) << statement;
   output = runDispatcher(db, UpgradeFromV22);
   EXPECT_TRUE(dispatcherResult) << output;
   EXPECT_EQ(output.rfind("Upgrading from version 22.16 to 22.17\n", 0), 0u) << output;
   EXPECT_EQ(version(db), "30.0");
   EXPECT_EQ(db.queryValue("SELECT var_value FROM config WHERE var_name='DBWriter.DataQueues'"), "1");
}

TEST_P(Major21And22UpgradeTest, NoStepServesVersion21_0)
{
   FreshDatabase db(GetParam());
   build(db, 21, 1, {}, {"UPDATE metadata SET var_value='0' WHERE var_name='SchemaVersionMinor'"});
   std::string output = runDispatcher(db, UpgradeFromV21);
   EXPECT_FALSE(dispatcherResult);
   EXPECT_NE(output.find("Unable to find upgrade procedure for version 21.0\n"), std::string::npos) << output;
   EXPECT_EQ(version(db), "21.0");
}

INSTANTIATE_TEST_SUITE_P(Engines, Major21And22UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
