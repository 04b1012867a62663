// The steps of major 30 on real fixtures: chains from several versions to
// 31.0 that must end equal to the fixture at 31.0, and the rows single steps
// write, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

namespace
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

// Below 30.60 a database that has not received major 22's level 46 holds no data layout row.
UpgradeFixture At30(int32_t minor, SchemaLevels levels = {}, int32_t singleTablePerfData = -1)
{
   // An empty level map stands for a database without level rows, and a value in it, such as {22,
   // 40}, for one that already received the steps of major 22 up to 22.40. The tests use this to
   // choose which branch of a step runs.
   UpgradeFixture fixture{30, minor, levels, {}, ""};
   // With the default of -1 a chain from 30.0 ends with SingeTablePerfData at 0; with 1 it ends at
   // 1, and per-object tables are left as they are.
   fixture.singleTablePerfData = singleTablePerfData;
   return fixture;
}

class Major30UpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatcher in this process, stopped before the step at
   // stopMajor.stopMinor (31.0 runs it to its end); its output.
   std::string runSteps(const FreshDatabase &db, int32_t stopMajor, int32_t stopMinor, int syntax = -1)
   {
      connect(db, syntax);
      // The stop version is not an argument of UpgradeFromV30 but state that outlives the call. It
      // must be set before the dispatcher starts and cleared afterwards, or the next run in this
      // process would stop at a version meant for this one.
      SetUpgradeStopVersion(stopMajor, stopMinor);
      testing::internal::CaptureStdout();
      // The result goes into a member because the return value is taken by the output, which most
      // callers want in their failure messages.
      m_finished = UpgradeFromV30();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // The background procedures the steps registered, as the tool runs them later.
   void runPendingUpgrades(const FreshDatabase &db)
   {
      connect(db, -1);
      // GoogleTest allows one capture of stdout at a time, so the capture has to be ended by
      // GetCapturedStdout even though the text is thrown away here. Without that call the next
      // runSteps could not start its own.
      testing::internal::CaptureStdout();
      EXPECT_TRUE(RunPendingOnlineUpgrades());
      testing::internal::GetCapturedStdout();
      disconnect();
   }

   // The result of the latest runSteps; it tells nothing before the first call and is overwritten
   // by each further one.
   bool m_finished = false;
};

// One start version and what its chain must show at the end. The levels and singleTablePerfData go
// to At30 unchanged, while the checks hold values that differ between the cases; what holds for
// all of them is checked in the loop.
struct Major30Chain
{
   const char *name;
   int32_t minor;
   SchemaLevels levels;
   int32_t singleTablePerfData;
   const char *firstLine; // the dispatcher's first progress line
   // Read before the background procedures run, so these values come from the steps alone.
   std::vector<Check> checks;
};

TEST_P(Major30UpgradeTest, ChainsReachTheFixtureAt31)
{
   // Counting a column tells two things at once: a number means that the column exists, "<error>"
   // that the query failed because it does not. The table idata_100 is made without raw_value and
   // stays empty, so "0" shows that the steps added the column and "<error>" that they left the
   // table alone. The same form of query is used throughout these tests for dropped columns and
   // tables.
   const std::string rawValue = "SELECT count(raw_value) FROM idata_100";
   // The start versions cover both ways around 30.34. A database at 30.33 goes straight to 30.35,
   // so its first two progress lines never name 30.34, while one that already stands at 30.34
   // takes that step. Whether level 22 starts at 59, is missing, or only level 21 is known, the
   // chain must end with level 22 at 59.
   const Major30Chain cases[] = {
       {"30.0 with per-object tables", 0, {}, -1, "Upgrading from version 30.0 to 30.1\n",
        {{rawValue, "0"}, {"SELECT var_value FROM metadata WHERE var_name='SingeTablePerfData'", "0"}}},
       {"30.0 with single-table data", 0, {{22, 59}}, 1, "Upgrading from version 30.0 to 30.1\n",
        {{rawValue, "<error>"}, {"SELECT var_value FROM metadata WHERE var_name='SingeTablePerfData'", "1"}}},
       {"30.33 records 30.35", 33, {}, -1, "Upgrading from version 30.33 to 30.35\nUpgrading from version 30.35 to 30.36\n",
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.22'", "59"}}},
       {"30.34", 34, {}, -1, "Upgrading from version 30.34 to 30.35\nUpgrading from version 30.35 to 30.36\n", {}},
       {"30.0 from major 22", 0, {{22, 59}}, 0, "Upgrading from version 30.0 to 30.1\n",
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.22'", "59"}}},
       {"30.0 from major 21", 0, {{21, 5}}, -1, "Upgrading from version 30.0 to 30.1\n",
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.21'", "5"},
         {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.22'", "59"}}},
       {"30.0 without level rows", 0, {}, -1, "Upgrading from version 30.0 to 30.1\n",
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.21'", "5"},
         {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.22'", "59"}}},
   };
   // One target serves all cases, since it is only compared with and never upgraded. It runs on
   // the same engine as the upgraded databases, so that differences between engines do not show up
   // as differences in the schema.
   FreshDatabase at31(GetParam());
   ASSERT_EQ(BuildUpgradeFixture(at31, UpgradeFixture{31, 0, {}, {}, ""}), "");
   for (const Major30Chain &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      // Object 100 owns per-object data tables as the server made them before 30.10 -> 30.11.
      build(db, At30(c.minor, c.levels, c.singleTablePerfData), {{"nodes", {{"id", "100"}}}});
      // The fixture is built without data tables, so the one for node 100 is made by hand. It must
      // exist before the run, because the chain has to find and alter it on its way.
      ASSERT_TRUE(db.exec("CREATE TABLE idata_100 (item_id integer not null, idata_timestamp integer not null, idata_value varchar(255))"));
      std::string output = runSteps(db, 31, 0);
      EXPECT_TRUE(m_finished) << output;
      // A search with rfind from position 0 can match only at the very start, so this asks whether
      // the output begins with firstLine.
      EXPECT_EQ(output.rfind(c.firstLine, 0), 0u) << output;
      // Position 0 is wanted for the case that starts at 30.34 and no match for the others. A
      // chain from 30.0 or 30.33 that went through 30.34 would print the line and fail here.
      EXPECT_EQ(output.find("Upgrading from version 30.34"), (c.minor == 34) ? 0 : std::string::npos) << output;
      // The last line proves that the chain went through the end of the major and did not merely
      // stop without an error.
      EXPECT_NE(output.find("Upgrading from version 30.102 to 31.0\n"), std::string::npos) << output;
      // The level row of major 30 keeps the last minor, 102, after the version itself has become
      // 31.0.
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'", "31"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "0"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.30'", "102"}});
      expectValues(db, c.checks);
      // Has to come before the comparison: the steps leave part of their work to registered
      // procedures, and the fixture at 31.0 has no such work waiting.
      runPendingUpgrades(db);
      // The fixture at 31.0 holds no table for object 100, so this one would be reported as a
      // difference. It can go only now, because the checks above read it.
      ASSERT_TRUE(db.exec("DROP TABLE idata_100"));
      // The comparison returns one text per difference; comparing with an empty list makes a
      // failure print all of them.
      EXPECT_EQ(CompareWithFreshSchema(db, at31), std::vector<std::string>{});
   }
}
// The expected values are decimal texts because they are compared with what the query returns. For
// policyColumn, "1" means that ap_common still has its flags column with one value in it, and
// "<error>" that the column is gone.
struct NodeFlagsCase
{
   const char *name;
   SchemaLevels levels;
   const char *nodeFlags, *capabilities, *policyFlags, *policyColumn;
};

// Node 100 has every old flag bit set; bit 21 goes to the object flags from level 37 of major 22 on.
TEST_P(Major30UpgradeTest, NodeFlagsSplitIntoObjectFlagsCapabilitiesAndState)
{
   // In hex the node flags are 0x00FF0007 without a level of 22 and 0x02FF0007 at level 40, so the
   // second has bit 25 as well. The capabilities go the other way, from 0x1FFFFF to 0x0FFFFF, and
   // lose bit 20. The policy flags 6 reach object_properties only in the second case; in the first
   // they stay in ap_common and the object gets 0.
   const NodeFlagsCase cases[] = {
       {"no level of 22", {}, "16711687", "2097151", "0", "1"},
       {"level 40 of 22", {{22, 40}}, "50266119", "1048575", "6", "<error>"},
   };
   for (const NodeFlagsCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      // Seed values are SQL text, so -1 is stored as a number with all 32 bits set and strings
      // bring their own quotes. Each object also needs its row in object_properties, since that is
      // where the step writes the flags and state; without it the values would have nowhere to go.
      // The runtime flags 131604 are 0x20214, and the state expected from the node is 655361, or
      // 0xA0001.
      build(db, At30(3, c.levels),
            {{"nodes", {{"id", "100"}, {"node_flags", "-1"}, {"runtime_flags", "131604"}}},
             {"sensors", {{"id", "200"}, {"flags", "31"}, {"runtime_flags", "4"}}},
             {"templates", {{"id", "300"}, {"flags", "5"}}},
             {"ap_common", {{"id", "400"}, {"policy_type", "1"}, {"flags", "6"}}},
             {"object_properties", {{"object_id", "100"}}},
             {"object_properties", {{"object_id", "200"}}},
             {"object_properties", {{"object_id", "300"}}},
             {"object_properties", {{"object_id", "400"}}}});
      runSteps(db, 30, 4);
      // The version is checked first in the single-step tests, because it tells a step that did
      // not run apart from one that wrote a wrong value.
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "4"},
                        {"SELECT flags FROM object_properties WHERE object_id=100", c.nodeFlags},
                        {"SELECT capabilities FROM nodes WHERE id=100", c.capabilities},
                        {"SELECT state FROM object_properties WHERE object_id=100", "655361"},
                        {"SELECT status FROM object_properties WHERE object_id=200", "983041"},
                        {"SELECT flags FROM object_properties WHERE object_id=300", "5"},
                        {"SELECT flags FROM object_properties WHERE object_id=400", c.policyFlags},
                        {"SELECT count(flags) FROM ap_common", c.policyColumn},
                        {"SELECT count(node_flags) FROM nodes", "<error>"},
                        {"SELECT count(flags) FROM sensors", "<error>"},
                        {"SELECT count(flags) FROM templates", "<error>"}});
   }
}

TEST_P(Major30UpgradeTest, AutoBindFiltersAndVersionsMoveToTablesOfTheirOwn)
{
   FreshDatabase db(GetParam());
   // The four objects cover a template, a container of class 5, a container of class 1 and a
   // policy. Object 302 is the counterexample: it has a filter and flags, but its class takes no
   // part in the move.
   build(db, At30(45),
         {{"templates", {{"id", "300"}, {"version", "7"}, {"apply_filter", "'f1'"}}},
          {"object_containers", {{"id", "301"}, {"object_class", "5"}, {"auto_bind_filter", "'f2'"}}},
          {"object_containers", {{"id", "302"}, {"object_class", "1"}, {"auto_bind_filter", "'f4'"}}},
          {"ap_common", {{"id", "303"}, {"policy_type", "1"}, {"version", "2"}, {"deploy_filter", "'f3'"}}},
          {"object_properties", {{"object_id", "300"}, {"flags", "7"}}},
          {"object_properties", {{"object_id", "301"}, {"flags", "6"}}},
          {"object_properties", {{"object_id", "302"}, {"flags", "3"}}},
          {"object_properties", {{"object_id", "303"}, {"flags", "1"}}}});
   runSteps(db, 30, 46);
   // Template 300 starts with flags 7: bits 0 and 1 become bind_flag 1 and unbind_flag 1, and 4
   // stays behind. Container 301 starts with 6 and ends with flags 0, bind_flag 0 and unbind_flag
   // 1; it has no version, so it gets no row in versionable_object. Policy 303 has flags 1, which
   // gives bind_flag 1 and unbind_flag 0. Container 302 keeps its 3 and gets no row in
   // auto_bind_target.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "46"},
                     {"SELECT flags FROM object_properties WHERE object_id=300", "4"},
                     {"SELECT version FROM versionable_object WHERE object_id=300", "7"},
                     {"SELECT bind_filter FROM auto_bind_target WHERE object_id=300", "f1"},
                     {"SELECT bind_flag FROM auto_bind_target WHERE object_id=300", "1"},
                     {"SELECT unbind_flag FROM auto_bind_target WHERE object_id=300", "1"},
                     {"SELECT flags FROM object_properties WHERE object_id=301", "0"},
                     {"SELECT bind_filter FROM auto_bind_target WHERE object_id=301", "f2"},
                     {"SELECT bind_flag FROM auto_bind_target WHERE object_id=301", "0"},
                     {"SELECT unbind_flag FROM auto_bind_target WHERE object_id=301", "1"},
                     {"SELECT count(*) FROM versionable_object WHERE object_id=301", "0"},
                     {"SELECT flags FROM object_properties WHERE object_id=302", "3"},
                     {"SELECT count(*) FROM auto_bind_target WHERE object_id=302", "0"},
                     {"SELECT version FROM versionable_object WHERE object_id=303", "2"},
                     {"SELECT flags FROM object_properties WHERE object_id=303", "0"},
                     {"SELECT bind_filter FROM auto_bind_target WHERE object_id=303", "f3"},
                     {"SELECT bind_flag FROM auto_bind_target WHERE object_id=303", "1"},
                     {"SELECT unbind_flag FROM auto_bind_target WHERE object_id=303", "0"},
                     {"SELECT count(auto_bind_filter) FROM object_containers", "<error>"},
                     {"SELECT count(version) FROM templates", "<error>"}});
}

TEST_P(Major30UpgradeTest, SnmpCredentialsBelongToAZone)
{
   FreshDatabase db(GetParam());
   // One row per table is enough, as existing credentials all have to get the same zone, -1, and
   // an existing zone an empty port list.
   build(db, At30(9),
         {{"snmp_communities", {{"id", "1"}, {"community", "'public'"}}},
          {"usm_credentials", {{"id", "1"}, {"user_name", "'monitor'"}}},
          {"zones", {{"id", "5"}, {"zone_guid", "5"}}}});
   runSteps(db, 30, 10);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "10"},
                     {"SELECT zone FROM snmp_communities WHERE id=1", "-1"},
                     {"SELECT zone FROM usm_credentials WHERE id=1", "-1"},
                     {"SELECT snmp_ports FROM zones WHERE id=5", ""}});
   // The NULL is written out because a column left out of the INSERT could be filled from a
   // default. The id 2 is not in use, so the key cannot be the reason for the refusal.
   EXPECT_FALSE(db.exec("INSERT INTO snmp_communities (id,community,zone) VALUES (2,'x',NULL)")) << "zone is NOT NULL";
}

TEST_P(Major30UpgradeTest, ThresholdInstancesGetAMaintenanceCopyAndNumericIds)
{
   // The first half checks the step from 30.33, which records 30.35 and brings level 22 to 24. The
   // second half starts anew at 30.67, where maint_copy already belongs to the table and can be
   // seeded.
   FreshDatabase at33(GetParam());
   build(at33, At30(33), {{"dct_threshold_instances", {{"threshold_id", "1"}, {"instance", "'a'"}}}});
   runSteps(at33, 30, 35);
   // The one row has no value in row_number, so the count is 0 although the row exists; a missing
   // column would give "<error>" instead.
   expectValues(at33, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "35"},
                       {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.22'", "24"},
                       {"SELECT maint_copy FROM dct_threshold_instances WHERE threshold_id=1", "0"},
                       {"SELECT count(row_number) FROM dct_threshold_instances", "0"}});
   // Threshold 1 and instance 'a' are already there with maintenance copy 0. The insert can
   // succeed only if maint_copy is part of the key.
   EXPECT_TRUE(at33.exec("INSERT INTO dct_threshold_instances (threshold_id,instance,maint_copy,match_count,is_active) VALUES (1,'a','1',0,'0')"))
       << "the maintenance copy of an instance is a row of its own";

   struct Case
   {
      const char *name;
      std::vector<Seed> seeds;
   };
   // Numbering by threshold and instance alone would give the first two rows the same id. The
   // empty table checks that the step also gets through with nothing to number.
   const Case cases[] = {
       {"rows that differ only in the maintenance copy",
        {{"dct_threshold_instances", {{"threshold_id", "1"}, {"instance", "'a'"}, {"maint_copy", "'0'"}}},
         {"dct_threshold_instances", {{"threshold_id", "1"}, {"instance", "'a'"}, {"maint_copy", "'1'"}}},
         {"dct_threshold_instances", {{"threshold_id", "2"}, {"instance", "'a'"}, {"maint_copy", "'0'"}}}}},
       {"no rows", {}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, At30(67), c.seeds);
      runSteps(db, 30, 68);
      std::string count = std::to_string(c.seeds.size());
      // The two counts together pin down the ids: three distinct values, all three between 1 and
      // 3, can only be 1, 2 and 3 without gaps. For the empty table the range is 1 to 0, which
      // matches nothing, so the expected "0" holds as well.
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "68"},
                        {"SELECT count(DISTINCT instance_id) FROM dct_threshold_instances", count},
                        {"SELECT count(*) FROM dct_threshold_instances WHERE instance_id BETWEEN 1 AND " + count, count}});
      // In the first case id 1 is already taken by a row of threshold 1 or 2, so this insert shows
      // that instance_id need not be unique by itself.
      EXPECT_TRUE(db.exec("INSERT INTO dct_threshold_instances (threshold_id,instance_id,instance,maint_copy,match_count,is_active,"
                          "tt_row_number) VALUES (9,1,'x','0',0,'0',0)"));
      // Repeats the pair 9,1 with another instance name, so only a key on exactly those two
      // columns explains why the first insert passes and this one does not.
      EXPECT_FALSE(db.exec("INSERT INTO dct_threshold_instances (threshold_id,instance_id,instance,maint_copy,match_count,is_active,"
                           "tt_row_number) VALUES (9,1,'y','0',0,'0',0)"))
          << "the key is threshold_id,instance_id";
   }
}

TEST_P(Major30UpgradeTest, EventGroupsBecomeEventTags)
{
   FreshDatabase db(GetParam());
   // Group 1 has blanks around its name, group 3 only blanks and group 4 an empty name. Members
   // include event code 0, which must count as a code like the others. Codes 5 and 7 belong to two
   // groups each, and for 7 one of the two has a blank name.
   std::vector<Seed> seeds = {
       {"event_groups", {{"id", "1"}, {"name", "'  Net '"}, {"guid", "'g1'"}}},
       {"event_groups", {{"id", "2"}, {"name", "'Disk'"}, {"guid", "'g2'"}}},
       {"event_groups", {{"id", "3"}, {"name", "'   '"}, {"guid", "'g3'"}}},
       {"event_groups", {{"id", "4"}, {"name", "''"}, {"guid", "'g4'"}}},
       {"event_group_members", {{"group_id", "2"}, {"event_code", "0"}}},
       {"event_group_members", {{"group_id", "1"}, {"event_code", "5"}}},
       {"event_group_members", {{"group_id", "2"}, {"event_code", "5"}}},
       {"event_group_members", {{"group_id", "3"}, {"event_code", "6"}}},
       {"event_group_members", {{"group_id", "4"}, {"event_code", "6"}}},
       {"event_group_members", {{"group_id", "1"}, {"event_code", "7"}}},
       {"event_group_members", {{"group_id", "3"}, {"event_code", "7"}}},
   };
   // Code 8 belongs to no group and shows what an event without tags ends up with.
   for (const char *code : {"0", "5", "6", "7", "8"})
      seeds.push_back({"event_cfg", {{"event_code", code}, {"event_name", std::string("'E") + code + "'"}}});
   build(db, At30(83), seeds);
   runSteps(db, 30, 84);
   // Names are trimmed, so '  Net ' becomes Net. Blank names add neither a tag nor a comma: code
   // 7, in Net and a blank group, gets just "Net", and code 6, in two blank groups, gets NULL
   // rather than an empty text. For code 5 both orders are accepted, as the order of the tags is
   // not part of what the step promises.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "84"},
                     {"SELECT tags FROM event_cfg WHERE event_code=0", "Disk"},
                     {"SELECT count(*) FROM event_cfg WHERE event_code=5 AND tags IN ('Net,Disk','Disk,Net')", "1"},
                     {"SELECT tags FROM event_cfg WHERE event_code=6", "<null>"},
                     {"SELECT tags FROM event_cfg WHERE event_code=7", "Net"},
                     {"SELECT tags FROM event_cfg WHERE event_code=8", "<null>"},
                     {"SELECT count(*) FROM event_groups", "<error>"},
                     {"SELECT count(*) FROM event_group_members", "<error>"}});
}

TEST_P(Major30UpgradeTest, AgentPoliciesBecomeTemplates)
{
   FreshDatabase db(GetParam());
   // Types 1 and 2 are converted and type 3 is not. Policy 401 has no row with content, to show
   // that a missing one does not stop the step. Containers 5 and 6 share class 15 but meet
   // different ends, so both are needed.
   build(db, At30(55),
         {{"ap_common", {{"id", "400"}, {"policy_type", "1"}}},
          {"ap_common", {{"id", "401"}, {"policy_type", "2"}}},
          {"ap_common", {{"id", "402"}, {"policy_type", "3"}}},
          {"object_properties", {{"object_id", "400"}, {"name", "'Agent settings'"}, {"guid", "'00000000-0000-0000-0000-000000000400'"}}},
          {"object_properties", {{"object_id", "401"}, {"name", "'Log parser'"}, {"guid", "'00000000-0000-0000-0000-000000000401'"}}},
          {"object_properties", {{"object_id", "402"}, {"name", "'Other'"}, {"guid", "'00000000-0000-0000-0000-000000000402'"}}},
          {"object_properties", {{"object_id", "5"}, {"name", "'Policies'"}}},
          {"ap_config_files", {{"policy_id", "400"}, {"file_content", "'Key=1'"}}},
          {"ap_bindings", {{"policy_id", "400"}, {"node_id", "100"}}},
          {"object_containers", {{"id", "5"}, {"object_class", "15"}}},
          {"object_containers", {{"id", "6"}, {"object_class", "15"}}},
          {"container_members", {{"container_id", "5"}, {"object_id", "400"}}},
          {"acl", {{"object_id", "5"}, {"user_id", "1"}, {"access_rights", "1"}}},
          {"scheduled_tasks", {{"id", "1"}, {"taskid", "'Policy.Deploy'"}}}});
   runSteps(db, 30, 56);
   // Policy 400 becomes a template with the same id, and its name, guid and file content move to a
   // row in ap_common found by owner_id. Its binding to node 100 becomes a row in dct_node_map and
   // its parent changes from container 5 to 3. Container 5 goes with its properties and access
   // rights, while container 6 stays with class 9. The count of 2 in ap_common shows that policy
   // 402 was dropped, and ap_common_old must not be left over.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "56"},
                     {"SELECT count(*) FROM templates WHERE id IN (400,401)", "2"},
                     {"SELECT count(*) FROM templates WHERE id=402", "0"},
                     {"SELECT policy_name FROM ap_common WHERE owner_id=400", "Agent settings"},
                     {"SELECT policy_type FROM ap_common WHERE owner_id=400", "AgentConfig"},
                     {"SELECT file_content FROM ap_common WHERE owner_id=400", "Key=1"},
                     {"SELECT guid FROM ap_common WHERE owner_id=400", "00000000-0000-0000-0000-000000000400"},
                     {"SELECT version FROM ap_common WHERE owner_id=400", "0"},
                     {"SELECT policy_type FROM ap_common WHERE owner_id=401", "LogParserConfig"},
                     {"SELECT file_content FROM ap_common WHERE owner_id=401", "<null>"},
                     {"SELECT count(*) FROM ap_common", "2"},
                     {"SELECT count(*) FROM dct_node_map WHERE template_id=400 AND node_id=100", "1"},
                     {"SELECT container_id FROM container_members WHERE object_id=400", "3"},
                     {"SELECT object_class FROM object_containers WHERE id=6", "9"},
                     {"SELECT count(*) FROM object_containers WHERE id=5", "0"},
                     {"SELECT count(*) FROM object_properties WHERE object_id=5", "0"},
                     {"SELECT count(*) FROM acl WHERE object_id=5", "0"},
                     {"SELECT count(*) FROM scheduled_tasks", "0"},
                     {"SELECT count(*) FROM ap_common_old", "<error>"},
                     {"SELECT count(*) FROM ap_bindings", "<error>"},
                     {"SELECT count(*) FROM ap_config_files", "<error>"},
                     {"SELECT count(*) FROM ap_log_parser", "<error>"}});
}

// A binding that cannot be written as a template binding rolls the step back
// rather than being dropped with its table.
TEST_P(Major30UpgradeTest, UnwritablePolicyBindingsKeepTheirTable)
{
   FreshDatabase db(GetParam());
   build(db, At30(55),
         {{"ap_common", {{"id", "400"}, {"policy_type", "1"}}},
          {"object_properties", {{"object_id", "400"}, {"name", "'Agent settings'"}, {"guid", "'00000000-0000-0000-0000-000000000400'"}}},
          {"ap_bindings", {{"policy_id", "400"}, {"node_id", "100"}}}});
   // Takes away the table that the bindings are written to, so the step fails at that write and
   // nowhere in the test data itself.
   ASSERT_TRUE(db.exec("DROP TABLE dct_node_map"));
   std::string output = runSteps(db, 30, 56);
   EXPECT_FALSE(m_finished);
   EXPECT_NE(output.find("Rolling back last stage due to upgrade errors...\n"), std::string::npos) << output;
   // Both engines undo table changes together with the transaction, so the version and the old
   // table with its row must both be back.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "55"},
                     {"SELECT count(*) FROM ap_bindings WHERE policy_id=400 AND node_id=100", "1"}});
}

// Gives the two old variables and the rows expected afterwards. A null pointer and an empty string
// are separate cases: the first leaves the variable out of config, the second stores it with no
// value.
struct SmsChannelCase
{
   const char *name;
   const char *driver, *configuration; // null: the variable is missing
   std::vector<Check> checks;
};

TEST_P(Major30UpgradeTest, SmsDriverBecomesTheChannelSms)
{
   // SQLite has no escapes in string literals, so the line break is made with char(10) there,
   // while PostgreSQL reads it from an E'' literal. The comparison is done inside the query for
   // this reason.
   const std::string newline = postgres() ? "E'\\n'" : "char(10)";
   const SmsChannelCase cases[] = {
       {"a shared library with settings",
        "/usr/lib/ovsms_kannel.so",
        "host=k;port=13013",
        {{"SELECT driver_name FROM notification_channels WHERE name='SMS'", "Kannel"},
         {"SELECT count(*) FROM notification_channels WHERE name='SMS' AND configuration='host=k'||" + newline + "||'port=13013'", "1"},
         {"SELECT description FROM notification_channels WHERE name='SMS'", "Automatically migrated SMS driver configuration"},
         {"SELECT channel_name FROM actions WHERE action_id=1", "SMS"},
         {"SELECT channel_name FROM actions WHERE action_id=2", "<null>"}}},
       {"no configuration",
        "generic.sms",
        nullptr,
        {{"SELECT driver_name FROM notification_channels WHERE name='SMS'", "GSM"},
         {"SELECT count(*) FROM notification_channels WHERE configuration='PortName='||" + newline, "1"},
         {"SELECT channel_name FROM actions WHERE action_id=1", "SMS"}}},
       {"no driver", "<none>", "x", {{"SELECT count(*) FROM notification_channels", "0"}, {"SELECT channel_name FROM actions WHERE action_id=1", "<null>"}}},
       {"empty driver", "", "x", {{"SELECT count(*) FROM notification_channels", "0"}}},
       {"driver variable missing", nullptr, nullptr, {{"SELECT count(*) FROM notification_channels", "0"}}},
   };
   for (const SmsChannelCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Action 1 has type 3 and is to be pointed at the new channel; action 2 has type 0 and must
      // keep NULL.
      std::vector<Seed> seeds = {{"actions", {{"action_id", "1"}, {"action_type", "3"}, {"action_name", "'page'"}}},
                                 {"actions", {{"action_id", "2"}, {"action_type", "0"}, {"action_name", "'run'"}}},
                                 {"config", {{"var_name", "'AllowDirectSMS'"}, {"var_value", "'1'"}}}};
      if (c.driver != nullptr)
         seeds.push_back({"config", {{"var_name", "'SMSDriver'"}, {"var_value", std::string("'") + c.driver + "'"}}});
      if (c.configuration != nullptr)
         seeds.push_back({"config", {{"var_name", "'SMSDrvConfig'"}, {"var_value", std::string("'") + c.configuration + "'"}}});
      FreshDatabase db(GetParam());
      build(db, At30(91), seeds);
      runSteps(db, 30, 92);
      // Holds for all cases, also for those that make no channel: the old variables are removed
      // and the value of AllowDirectSMS moves on under its new name.
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "92"},
                        {"SELECT count(*) FROM config WHERE var_name IN ('SMSDriver','SMSDrvConfig','AllowDirectSMS')", "0"},
                        {"SELECT var_value FROM config WHERE var_name='AllowDirectNotifications'", "1"}});
      expectValues(db, c.checks);
   }
}

// The frame's savepoints: the failed NOT NULL change is rolled back alone, and the step still records its version.
TEST_P(Major30UpgradeTest, EventGroupWithoutGuidKeepsTheStepGoing)
{
   FreshDatabase db(GetParam());
   // The group with id -2147483647 gets a fixed guid from the step. Group 7 gets none, and its
   // NULL is what makes the later NOT NULL change fail.
   build(db, At30(2),
         {{"event_groups", {{"id", "-2147483647"}, {"name", "'All'"}}}, {"event_groups", {{"id", "7"}, {"name", "'Own'"}}}});
   std::string output = runSteps(db, 30, 3);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "3"},
                     {"SELECT guid FROM event_groups WHERE id=-2147483647", "04b326c0-5cc0-411f-8587-2836cb87c920"},
                     {"SELECT guid FROM event_groups WHERE id=7", "<null>"},
                     {"SELECT count(range_start) FROM event_groups", "<error>"}});
}

// On PostgreSQL the step runs as on TimescaleDB, whose form of the action update is the PostgreSQL one.
TEST_P(Major30UpgradeTest, ChannelRepairPointsActionsAtChannelsAndConvertsOneOldDriver)
{
   FreshDatabase db(GetParam());
   // Action 1 names a driver, Kannel, and must be moved to the channel that uses it, Pager. Action
   // 2 matches no driver and action 3 already names a channel, so both stay. Of the channels, only
   // Modem is converted: the two with a path as driver name and the second old driver, nexmo.sms,
   // keep what they have.
   build(db, At30(101),
         {{"notification_channels", {{"name", "'Unix'"}, {"driver_name", "'/usr/lib/sms.so'"}}},
          {"notification_channels", {{"name", "'Windows'"}, {"driver_name", "'C:\\sms\\kannel.sms'"}}},
          {"notification_channels", {{"name", "'Pager'"}, {"driver_name", "'Kannel'"}}},
          {"notification_channels", {{"name", "'Modem'"}, {"driver_name", "'generic.sms'"}, {"configuration", "'COM1:,9600'"}}},
          {"notification_channels", {{"name", "'Second'"}, {"driver_name", "'nexmo.sms'"}}},
          {"actions", {{"action_id", "1"}, {"action_name", "'a1'"}, {"channel_name", "'Kannel'"}}},
          {"actions", {{"action_id", "2"}, {"action_name", "'a2'"}, {"channel_name", "'Nothing'"}}},
          {"actions", {{"action_id", "3"}, {"action_name", "'a3'"}, {"channel_name", "'Pager'"}}}});
   // The syntax is passed in because the step chooses its SQL by it; the other tests leave it at
   // -1.
   runSteps(db, 30, 102, postgres() ? DB_SYNTAX_TSDB : DB_SYNTAX_SQLITE);
   // The settings COM1:,9600 are split at the comma into PortName=COM1: and Speed=9600, each
   // ending with a line break.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "102"},
                     {"SELECT channel_name FROM actions WHERE action_id=1", "Pager"},
                     {"SELECT channel_name FROM actions WHERE action_id=2", "Nothing"},
                     {"SELECT channel_name FROM actions WHERE action_id=3", "Pager"},
                     {"SELECT driver_name FROM notification_channels WHERE name='Unix'", "/usr/lib/sms.so"},
                     {"SELECT driver_name FROM notification_channels WHERE name='Windows'", "C:\\sms\\kannel.sms"},
                     {"SELECT driver_name FROM notification_channels WHERE name='Modem'", "GSM"},
                     {"SELECT configuration FROM notification_channels WHERE name='Modem' AND configuration LIKE 'PortName=COM1:%Speed=9600%'",
                      "PortName=COM1:\nSpeed=9600\n"},
                     {"SELECT driver_name FROM notification_channels WHERE name='Second'", "nexmo.sms"}});
}

struct DiscoveryCase
{
   const char *name;
   const char *run, *active, *existing; // null: the variable is missing
   const char *type;
};

TEST_P(Major30UpgradeTest, DiscoverySwitchesBecomeOneType)
{
   // The result is 0 when RunNetworkDiscovery is off or missing, whatever the active switch says,
   // 1 when only it is on, and 3 when both are on. In the last case the stored 2 gives way to the
   // 1 that follows from the two switches.
   const DiscoveryCase cases[] = {
       {"passive and active", "1", "1", nullptr, "3"}, {"passive only", "1", nullptr, nullptr, "1"},
       {"off, active ignored", "0", "1", nullptr, "0"}, {"both missing", nullptr, nullptr, nullptr, "0"},
       {"an existing type is overwritten", "1", "0", "2", "1"},
   };
   for (const DiscoveryCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::vector<Seed> seeds;
      for (auto [name, value] : {std::pair{"RunNetworkDiscovery", c.run}, {"ActiveNetworkDiscovery", c.active}, {"NetworkDiscovery.Type", c.existing}})
      {
         // A null value leaves the row out altogether, which is a different start from a stored
         // '0'.
         if (value != nullptr)
            seeds.push_back({"config", {{"var_name", std::string("'") + name + "'"}, {"var_value", std::string("'") + value + "'"}}});
      }
      FreshDatabase db(GetParam());
      build(db, At30(80), seeds);
      runSteps(db, 30, 81);
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "81"},
                        {"SELECT var_value FROM config WHERE var_name='NetworkDiscovery.Type'", c.type},
                        {"SELECT default_value FROM config WHERE var_name='NetworkDiscovery.Type'", "0"},
                        {"SELECT count(*) FROM config_values WHERE var_name='NetworkDiscovery.Type'", "4"},
                        {"SELECT count(*) FROM config WHERE var_name IN ('RunNetworkDiscovery','ActiveNetworkDiscovery')", "0"}});
   }
}

// Only the two former defaults give way to the system's tile server; an address set by hand stays.
TEST_P(Major30UpgradeTest, TileServerDefaultReplacesOnlyFormerDefaults)
{
   const std::string systemServer = "https://tile.orvane.org/osm/";
   // The third address equals neither former default, so the stored value must come back
   // unchanged.
   const std::pair<const char *, std::string> cases[] = {{"http://tile.openstreetmap.org/", systemServer},
                                                         {"https://maps.wikimedia.org/osm-intl/", systemServer},
                                                         {"https://tiles.internal.example/x/", "https://tiles.internal.example/x/"}};
   for (const auto &[stored, expected] : cases)
   {
      SCOPED_TRACE(stored);
      FreshDatabase db(GetParam());
      // The default is seeded as 'old' so that its replacement can be seen in each case, also
      // where the value itself stays.
      build(db, At30(97),
            {{"config", {{"var_name", "'TileServerURL'"}, {"var_value", std::string("'") + stored + "'"}, {"default_value", "'old'"}}}});
      runSteps(db, 30, 98);
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "98"},
                        {"SELECT var_value FROM config WHERE var_name='TileServerURL'", expected},
                        {"SELECT default_value FROM config WHERE var_name='TileServerURL'", systemServer}});
   }
}

// Without its pending entry the zone columns would stay empty for good, so a refused registration rolls the step back.
TEST_P(Major30UpgradeTest, RefusedBackgroundRegistrationFailsTheStep)
{
   FreshDatabase db(GetParam());
   build(db, At30(31));
   // The trigger refuses one thing only, an update of the row PendingOnlineUpgrades, so that other
   // writes to metadata still pass and the failure can come only from the registration. An INSERT
   // of that row would not fire it. PostgreSQL needs a function for the trigger to call, hence two
   // statements in this order; SQLite puts the body into the trigger.
   std::vector<std::string> refuse =
       postgres() ? std::vector<std::string>{"CREATE FUNCTION refuse_pending() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                             "LANGUAGE plpgsql",
                                             "CREATE TRIGGER refuse_pending BEFORE UPDATE ON metadata FOR EACH ROW WHEN "
                                             "(NEW.var_name='PendingOnlineUpgrades') EXECUTE FUNCTION refuse_pending()"}
                  : std::vector<std::string>{"CREATE TRIGGER refuse_pending BEFORE UPDATE ON metadata WHEN "
                                             "NEW.var_name='PendingOnlineUpgrades' BEGIN SELECT RAISE(ABORT, 'refused'); END"};
   for (const std::string &statement : refuse)
      ASSERT_TRUE(db.exec(statement)) << statement;
   std::string output = runSteps(db, 30, 32);
   EXPECT_FALSE(m_finished);
   EXPECT_NE(output.find("Rolling back last stage due to upgrade errors...\n"), std::string::npos) << output;
   // The new column and the level row must be gone along with the version change, which shows that
   // the whole step was undone and can be run again.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "31"},
                     {"SELECT count(zone_uin) FROM alarms", "<error>"},
                     {"SELECT count(*) FROM metadata WHERE var_name='SchemaVersionLevel.22'", "0"}});
}
} // namespace

// Runs each test of the class once per engine; the tests get the engine through GetParam.
INSTANTIATE_TEST_SUITE_P(Engines, Major30UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
