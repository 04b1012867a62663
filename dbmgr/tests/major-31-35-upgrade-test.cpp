// The steps of majors 31 to 35 on real fixtures: the undo rows that take a
// database back into these majors, chains that must end equal to the
// fixture at 36.0, the rows single steps write, checked right after their
// step, and the rewrite of stored user-group identifiers.
#include "undo-rows.h"
#include "upgrade-step-test.h"
#include <upgrade/shared-routines.h>
#include <ctime>
#include <set>

namespace
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

// Where the fixture at 36.0 stands apart from a database that the steps took
// to 36.0: columns that the steps of majors 31 to 35 declare otherwise than
// the creation script, and that no undo row of a later major takes back.
const std::vector<KnownShapeDifference> s_fixtureAt36Gaps = {
    {"snmp_ports", "port", "not null from 33.7 -> 33.8; the creation script's well_known_ports has it nullable"},
    {"snmp_ports", "", "(id,zone) from 33.7 -> 33.8; the undo rows of 41.11 -> 41.12 give (zone,id)"},
    {"index", "sqlite_autoindex_snmp_ports_1", "SQLite's index of that key"},
};

// Compares the shape of two databases, tables and columns rather than rows, and returns the
// differences that are not on the known list. An empty result means equal. Values therefore need
// checks of their own.
std::vector<std::string> CompareWithFixtureAt36(const FreshDatabase &upgraded, const FreshDatabase &fixture)
{
   // The general list of tables that the upgrade keeps is extended by the gaps of 36.0, which hold
   // for this comparison only.
   std::vector<KnownShapeDifference> known = TablesTheUpgradeKeeps();
   known.insert(known.end(), s_fixtureAt36Gaps.begin(), s_fixtureAt36Gaps.end());
   SchemaShape shapes[2];
   // The order matters: the fixture is read into shapes[0] and handed over as the first side, the
   // upgraded database as the second.
   const FreshDatabase *databases[2] = {&fixture, &upgraded};
   for (int i = 0; i < 2; i++)
   {
      db_handle_t *handle = databases[i]->connect();
      // A failed connection is returned as a difference, so a caller that expects an empty list
      // fails instead of passing with nothing compared.
      if (handle == nullptr)
         return {"cannot connect"};
      shapes[i] = ReadSchemaShape(handle);
      DBDisconnect(handle);
   }
   return CompareSchemaShapes(shapes[0], shapes[1], known);
}

// Drives the whole upgrade through UpgradeDatabase instead of the dispatcher of one major, since
// chains here cross several majors. Tests judge a run by the version in the database and by the
// returned output.
class Major31To35UpgradeTest : public UpgradeStepTest
{
 protected:
   // Hides the build of the base class, which is why that one is called with its class name. The
   // levels say that the steps of older majors were received in full; tests that need other levels
   // call BuildUpgradeFixture themselves.
   void build(FreshDatabase &db, int32_t major, int32_t minor, const std::vector<Seed> &seeds = {})
   {
      UpgradeStepTest::build(db, UpgradeFixture{major, minor, LevelsOfOlderMajors(major), {}, ""}, seeds);
   }

   // The program's own upgrade in this process, stopped before the step at
   // the given version; its output.
   std::string upgradeTo(const FreshDatabase &db, int32_t stopMajor, int32_t stopMinor, bool ignoreErrors = false)
   {
      connect(db);
      // Assigned on each call, so a case that ran with errors ignored does not pass that on to the
      // next one.
      g_ignoreErrors = ignoreErrors;
      SetUpgradeStopVersion(stopMajor, stopMinor);
      testing::internal::CaptureStdout();
      UpgradeDatabase();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // Clears the stop version once more for a run that ended before it reached its own clearing, so
   // that the next test does not inherit it.
   void TearDown() override
   {
      ClearUpgradeStopVersion();
      UpgradeStepTest::TearDown();
   }

   // "SELECT" of the columns joined by "|".
   std::string joined(const std::string &columns) const
   {
      // The two forms agree only while no column is NULL: concat_ws leaves a NULL out, whereas ||
      // makes the whole result NULL in SQLite.
      if (postgres())
         return "SELECT concat_ws('|'," + columns + ")";
      std::string text = columns;
      // The inserted text ||'|'|| is 7 characters long, so the search goes on behind it. From
      // "a,b" comes a||'|'||b. Each comma is taken as a separator, so the argument must be plain
      // column names, without function calls.
      for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 7))
         text.replace(at, 1, "||'|'||");
      return "SELECT " + text;
   }

   static std::string version(const FreshDatabase &db)
   {
      return db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
             db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
   }
};

// Needs no engine, as it only reads the files with the undo rows, and is therefore a plain TEST.
TEST(Major31To35UndoRowsTest, EveryMajorHasRowsThatRead)
{
   std::vector<UndoRow> rows;
   std::string error;
   ASSERT_TRUE(ReadUndoRows(TestDataFile("upgrade-undo"), &rows, &error)) << error;
   std::set<int32_t> majors;
   for (const UndoRow &row : rows)
   {
      // Rows of other majors are skipped, and the set reduces many rows of one major to one entry.
      // If one of the five majors had no row, the set would come out short.
      if (row.major >= 31 && row.major <= 35)
         majors.insert(row.major);
   }
   EXPECT_EQ(majors, (std::set<int32_t>{31, 32, 33, 34, 35}));
}

TEST_P(Major31To35UpgradeTest, ChainsReachTheFixtureAt36)
{
   const std::string level31 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.31'";
   const std::string pruneFlag = "SELECT var_value FROM metadata WHERE var_name='PruneCustomAttributes'";
   const std::string interlockChoices = "SELECT count(*) FROM config_values WHERE var_name='DBWriter.HouseKeeperInterlock'";
   const std::string firstFreeItem = "SELECT var_value FROM config WHERE var_name='FirstFreeDCIId'";
   struct Case
   {
      const char *name;
      int32_t major, minor;
      SchemaLevels levels;
      std::vector<Check> checks;
   };
   const Case cases[] = {
       {"31.0", 31, 0, LevelsOfOlderMajors(31), {{level31, "10"}, {pruneFlag, "1"}, {interlockChoices, "3"}, {firstFreeItem, "1"}}},
       {"32.0 created in major 32: the flag of 31.10 comes from 32.2 -> 32.3", 32, 0, {}, {{level31, "10"}}},
       {"33.0", 33, 0, LevelsOfOlderMajors(33), {{pruneFlag, "1"}}},
       {"33.5", 33, 5, LevelsOfOlderMajors(33), {}},
       {"35.0 after all of major 34: its changes are not repeated", 35, 0, LevelsOfOlderMajors(35),
        {{pruneFlag, "<none>"}, {interlockChoices, "0"}, {firstFreeItem, "<none>"}}},
       {"35.0 after major 34 up to 34.12: its changes are repeated", 35, 0, {{34, 12}},
        {{level31, "<none>"}, {pruneFlag, "1"}, {interlockChoices, "3"}, {firstFreeItem, "1"}}},
   };
   FreshDatabase target(GetParam());
   ASSERT_EQ(BuildUpgradeFixture(target, UpgradeFixture{36, 0, LevelsOfOlderMajors(36), {}, ""}), "");
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{c.major, c.minor, c.levels, {}, ""}), "");
      std::string output = upgradeTo(db, 36, 0);
      EXPECT_NE(output.find("Upgrade stopped at version 36.0\n"), std::string::npos) << output;
      // Reaching 36.0 is not enough: a rolled back part would still be a failure, so the output is
      // searched for it.
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      EXPECT_EQ(version(db), "36.0");
      EXPECT_EQ(CompareWithFixtureAt36(db, target), std::vector<std::string>{});
      // Holds for each start, including those that began at 35.0 with major 34 only partly
      // received.
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.34'", "17"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.35'", "17"}});
      expectValues(db, c.checks);
   }
}

// Elements numbered across racks in result order; defaults for what an
// element leaves out; racks whose text is NULL or no document add nothing.
TEST_P(Major31To35UpgradeTest, RackXmlBecomesPassiveElements)
{
   const std::string group = "<passiveElementGroup><elements>";
   FreshDatabase db(GetParam());
   // Element a sets all it can, b only a name, and c uses values outside the known set, with
   // "organiser" in lower case. Racks 11 to 13 hold NULL, plain text and an empty list. They stand
   // between the two filled racks so that a number wasted on one of them would show in rack 14.
   build(db, 31, 0,
         {{"racks",
           {{"id", "10"},
            {"passive_elements",
             "'" + group +
                 "<element><name>a</name><type>ORGANISER</type><position>3</position><orientation>REAR</orientation></element>"
                 "<element><name>b</name></element>"
                 "<element><name>c</name><type>organiser</type><orientation>SIDE</orientation><position>7</position></element>"
                 "</elements></passiveElementGroup>'"}}},
          {"racks", {{"id", "11"}, {"passive_elements", "NULL"}}},
          {"racks", {{"id", "12"}, {"passive_elements", "'not a document'"}}},
          {"racks", {{"id", "13"}, {"passive_elements", "'<passiveElementGroup><elements/></passiveElementGroup>'"}}},
          {"racks",
           {{"id", "14"},
            {"passive_elements", "'" + group +
                                     "<element><name>d</name><type>FILLER_PANEL</type><orientation>FRONT</orientation></element>"
                                     "<element><name>e</name><type>PATCH_PANEL</type></element></elements></passiveElementGroup>'"}}}});
   upgradeTo(db, 31, 1);
   EXPECT_EQ(version(db), "31.1");
   // Each text is rack, name, type, position, orientation and port count. Element b gets the
   // defaults type 1, position 0 and orientation 1, the same as FILLER_PANEL and FRONT. Unknown
   // words do not fall back to these: c gets 0 for both type and orientation. Rack 14 goes on with
   // 4 and 5.
   const char *const expected[][2] = {
       {"1", "10|a|2|3|2|0"}, {"2", "10|b|1|0|1|0"}, {"3", "10|c|0|7|0|0"}, {"4", "14|d|1|0|1|0"}, {"5", "14|e|0|0|1|0"},
   };
   // The loop looks up ids 1 to 5 only, so extra rows would go unnoticed without this count.
   EXPECT_EQ(db.queryValue("SELECT count(*) FROM rack_passive_elements"), "5");
   for (const auto &row : expected)
      EXPECT_EQ(db.queryValue(joined("rack_id,name,type,position,orientation,port_count") + " FROM rack_passive_elements WHERE id=" + row[0]),
                row[1])
          << "element " << row[0];
   EXPECT_EQ(db.queryValue("SELECT count(passive_elements) FROM racks"), "<error>");
   EXPECT_EQ(db.queryValue("SELECT count(*) FROM physical_links"), "0");
}

// Bit 0x0001 and bit 0x0200 win over the interval and the retention time and are cleared; other bits stay.
TEST_P(Major31To35UpgradeTest, FlagBitsBecomeScheduleAndRetentionTypes)
{
   struct Row
   {
      const char *table, *id, *flags, *pollingInterval, *retentionTime, *expected;
   };
   // The expected text is schedule type, retention type and remaining flags. Flags 513 are 0x201,
   // both bits, and give 2|2|0. Item 4 has flags 5: bit 0 gives schedule 2, the 30 days give
   // retention 1, and 4 remains. Item 5 has interval -1, which counts as none and gives 0, while
   // its bit 0x0200 wins over the 90 days.
   const Row rows[] = {
       {"items", "1", "513", "0", "0", "2|2|0"},  {"items", "2", "0", "60", "0", "1|0|0"},    {"items", "3", "0", "0", "0", "0|0|0"},
       {"items", "4", "5", "0", "30", "2|1|4"},   {"items", "5", "512", "-1", "90", "0|2|0"}, {"dc_tables", "6", "1", "0", "0", "2|0|0"},
       {"dc_tables", "7", "8", "300", "7", "1|1|8"},
   };
   std::vector<Seed> seeds;
   for (const Row &r : rows)
      seeds.push_back(
          {r.table, {{"item_id", r.id}, {"flags", r.flags}, {"polling_interval", r.pollingInterval}, {"retention_time", r.retentionTime}}});
   FreshDatabase db(GetParam());
   build(db, 31, 4, seeds);
   upgradeTo(db, 31, 5);
   EXPECT_EQ(version(db), "31.5");
   for (const Row &r : rows)
      EXPECT_EQ(db.queryValue(joined("polling_schedule_type,retention_type,flags") + " FROM " + r.table + " WHERE item_id=" + r.id), r.expected)
          << r.table << " " << r.id;
}

TEST_P(Major31To35UpgradeTest, EscapedStringsBecomePlainText)
{
   FreshDatabase db(GetParam());
   // A # and two hex digits stand for one character: #41 is A, #20 a blank and #23 the # itself.
   // The code #00 ends as an empty text.
   build(db, 34, 0,
         {{"agent_pkg", {{"pkg_id", "1"}, {"description", "'#41'"}}},
          {"agent_pkg", {{"pkg_id", "2"}, {"description", "'#00'"}}},
          {"agent_pkg", {{"pkg_id", "3"}, {"description", "'Agent#20package#23'"}}}});
   upgradeTo(db, 34, 1);
   EXPECT_EQ(version(db), "34.1");
   expectValues(db, {{"SELECT description FROM agent_pkg WHERE pkg_id=1", "A"},
                     {"SELECT description FROM agent_pkg WHERE pkg_id=2", ""},
                     {"SELECT description FROM agent_pkg WHERE pkg_id=3", "Agent package#"}});
}

// A secret that fits moves whole, bound (a quote in it stays a quote); a
// longer one stops the step with the variable's name, never the value, and
// stays where it is, also under "-X".
TEST_P(Major31To35UpgradeTest, DefaultSharedSecretMovesWholeOrStopsTheStep)
{
   struct Case
   {
      const char *name;
      std::string secret;
      bool ignoreErrors, moves;
   };
   // The limit lies between 88 and 89 characters, so both sides of it are tested. The quote comes
   // last in the first secret, where a value cut short or escaped twice would show.
   const Case cases[] = {
       {"70 characters with a quote", std::string(69, 's') + "'", false, true},
       {"88 characters", std::string(88, 'e'), false, true},
       {"89 characters", std::string(89, 'n'), false, false},
       {"100 characters", std::string(100, 'L'), false, false},
       {"100 characters under -X", std::string(100, 'X'), true, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The seed is SQL text, so each quote is doubled for the literal; the stored secret has its
      // original length again, 70 characters in the first case.
      std::string quoted;
      for (char ch : c.secret)
         quoted += (ch == '\'') ? "''" : std::string(1, ch);
      FreshDatabase db(GetParam());
      build(db, 33, 3, {{"config", {{"var_name", "'AgentDefaultSharedSecret'"}, {"var_value", "'" + quoted + "'"}}}});
      std::string output = upgradeTo(db, 33, 4, c.ignoreErrors);
      // The first 20 characters are enough to look for, so a secret printed only in part is found
      // too. It is checked for runs that succeed as well as for those that stop.
      EXPECT_EQ(output.find(c.secret.substr(0, 20)), std::string::npos) << output;
      if (c.moves)
      {
         EXPECT_EQ(version(db), "33.4");
         expectValues(db, {{"SELECT secret FROM shared_secrets WHERE id=1 AND zone=-1", c.secret},
                           {"SELECT count(*) FROM shared_secrets", "1"},
                           {"SELECT count(*) FROM config WHERE var_name='AgentDefaultSharedSecret'", "0"}});
         continue;
      }
      EXPECT_NE(output.find("AgentDefaultSharedSecret"), std::string::npos) << output;
      EXPECT_NE(output.find("Rolling back last stage due to upgrade errors..."), std::string::npos) << output;
      EXPECT_EQ(version(db), "33.3");
      // The table shared_secrets must be missing again, which shows that its creation was undone
      // with the rest of the step.
      expectValues(db, {{"SELECT var_value FROM config WHERE var_name='AgentDefaultSharedSecret'", c.secret},
                        {"SELECT count(*) FROM shared_secrets", "<error>"}});
   }
   // Without the variable the step still creates the table, just with no row in it.
   FreshDatabase db(GetParam());
   build(db, 33, 3);
   upgradeTo(db, 33, 4);
   expectValues(db, {{"SELECT count(*) FROM shared_secrets", "0"}});
}

// Parts without digits and ports whose low 16 bits are 0 take no number.
TEST_P(Major31To35UpgradeTest, SnmpPortListsBecomeRowsPerZone)
{
   FreshDatabase db(GetParam());
   // From '161, 1161,abc,0,65697' the parts abc and 0 are dropped. 65697 is 65536 + 161, so its
   // low 16 bits give 161 once more, and the repeated port keeps a row of its own. The zone's list
   // is stored under zone_guid, 7, not under its id, 5.
   build(db, 33, 7,
         {{"config", {{"var_name", "'SNMPPorts'"}, {"var_value", "'161, 1161,abc,0,65697'"}}},
          {"zones", {{"id", "5"}, {"zone_guid", "7"}, {"snmp_ports", "' 4161 '"}}}});
   upgradeTo(db, 33, 8);
   EXPECT_EQ(version(db), "33.8");
   // The ids run on from the server's list to the zone's, 1 to 3 and then 4, and the parts that
   // were dropped leave no gap.
   expectValues(db, {{"SELECT count(*) FROM snmp_ports", "4"},
                     {"SELECT port FROM snmp_ports WHERE id=1 AND zone=-1", "161"},
                     {"SELECT port FROM snmp_ports WHERE id=2 AND zone=-1", "1161"},
                     {"SELECT port FROM snmp_ports WHERE id=3 AND zone=-1", "161"},
                     {"SELECT port FROM snmp_ports WHERE id=4 AND zone=7", "4161"},
                     {"SELECT count(*) FROM config WHERE var_name='SNMPPorts'", "0"},
                     {"SELECT count(snmp_ports) FROM zones", "<error>"}});

   // Zone lists that cannot be read roll the step back rather than go with their column.
   FreshDatabase unreadable(GetParam());
   build(unreadable, 33, 7, {{"zones", {{"id", "5"}, {"zone_guid", "7"}, {"snmp_ports", "'4161'"}}}});
   // With zone_guid renamed, the query for the zone lists fails while the lists themselves remain,
   // so the last check can show that they survived.
   ASSERT_TRUE(unreadable.exec("ALTER TABLE zones RENAME COLUMN zone_guid TO zone_number"));
   upgradeTo(unreadable, 33, 8);
   EXPECT_EQ(version(unreadable), "33.7");
   EXPECT_EQ(unreadable.queryValue("SELECT snmp_ports FROM zones WHERE id=5"), "4161");
}

// Notifications with an end time get the upgrade time too, so that the NOT NULL holds.
TEST_P(Major31To35UpgradeTest, NotificationsGetCreationTimeAndCreator)
{
   FreshDatabase db(GetParam());
   build(db, 34, 6,
         {{"user_agent_notifications", {{"id", "1"}, {"end_time", "0"}}},
          {"user_agent_notifications", {{"id", "2"}, {"end_time", "5000"}}}});
   // The step takes the time itself, so the test can only bracket it between the seconds before
   // and after the run.
   int64_t before = time(nullptr);
   upgradeTo(db, 34, 7);
   int64_t after = time(nullptr);
   EXPECT_EQ(version(db), "34.7");
   for (const char *id : {"1", "2"})
   {
      std::string created = db.queryValue(std::string("SELECT creation_time FROM user_agent_notifications WHERE id=") + id);
      // A text such as "<null>" has no digits and would make stoll throw; the assertion stops the
      // test first and prints what was read.
      ASSERT_NE(created.find_first_of("0123456789"), std::string::npos) << created;
      EXPECT_GE(std::stoll(created), before) << id;
      EXPECT_LE(std::stoll(created), after) << id;
      EXPECT_EQ(db.queryValue(std::string("SELECT created_by FROM user_agent_notifications WHERE id=") + id), "0");
   }
}

// Items of the retired source 3 become SNMP items of version 0 on port 260;
// every other item gets version 127 and keeps its source and port.
TEST_P(Major31To35UpgradeTest, ItemsOfSource3BecomeSnmpItems)
{
   FreshDatabase db(GetParam());
   // Item 2 is an SNMP item already, which shows that the version 0 and port 260 depend on source
   // 3 and not on the source after the change. Item 4 checks the same rule in dc_tables.
   build(db, 32, 5,
         {{"items", {{"item_id", "1"}, {"source", "3"}, {"snmp_port", "161"}}},
          {"items", {{"item_id", "2"}, {"source", "2"}, {"snmp_port", "1161"}}},
          {"items", {{"item_id", "3"}, {"source", "1"}, {"snmp_port", "0"}}},
          {"dc_tables", {{"item_id", "4"}, {"source", "3"}, {"snmp_port", "161"}}}});
   upgradeTo(db, 32, 6);
   EXPECT_EQ(version(db), "32.6");
   const char *const expected[][3] = {
       {"items", "1", "2|0|260"}, {"items", "2", "2|127|1161"}, {"items", "3", "1|127|0"}, {"dc_tables", "4", "2|0|260"}};
   for (const auto &row : expected)
      EXPECT_EQ(db.queryValue(joined("source,snmp_version,snmp_port") + " FROM " + row[0] + " WHERE item_id=" + row[1]), row[2])
          << row[0] << " " << row[1];
}

// The alias moves to the object's properties; an object that is no interface gets NULL.
TEST_P(Major31To35UpgradeTest, InterfaceAliasMovesToObjectProperties)
{
   FreshDatabase db(GetParam());
   // Object 21 has no row in interfaces, so there is no alias to copy.
   build(db, 35, 14,
         {{"object_properties", {{"object_id", "20"}}},
          {"object_properties", {{"object_id", "21"}}},
          {"interfaces", {{"id", "20"}, {"alias", "'uplink'"}}}});
   upgradeTo(db, 35, 15);
   EXPECT_EQ(version(db), "35.15");
   expectValues(db, {{"SELECT alias FROM object_properties WHERE object_id=20", "uplink"},
                     {"SELECT alias FROM object_properties WHERE object_id=21", "<null>"},
                     {"SELECT count(alias) FROM interfaces", "<error>"}});
}

// The long description of BeaconHosts is cut to the 255 characters the
// column holds rather than fail the step; the renamed variables keep their values.
TEST_P(Major31To35UpgradeTest, TrapAndBeaconVariablesTakeTheirNewNames)
{
   FreshDatabase db(GetParam());
   build(db, 35, 7,
         {{"config", {{"var_name", "'BeaconHosts'"}, {"var_value", "'10.0.0.1'"}}},
          {"config", {{"var_name", "'ProcessTrapsFromUnmanagedNodes'"}, {"var_value", "'1'"}, {"need_server_restart", "0"}}},
          {"config", {{"var_name", "'SNMPPorts'"}, {"var_value", "'161'"}}}});
   upgradeTo(db, 35, 8);
   EXPECT_EQ(version(db), "35.8");
   std::string description = db.queryValue("SELECT description FROM config WHERE var_name='Beacon.Hosts'");
   // SQLite does not enforce the declared length of a column, so there only this check shows that
   // the text was cut; PostgreSQL would refuse a longer one.
   EXPECT_EQ(description.size(), 255u) << description;
   EXPECT_EQ(description.rfind("Comma-separated list of hosts to be used as beacons", 0), 0u) << description;
   expectValues(db, {{"SELECT var_value FROM config WHERE var_name='Beacon.Hosts'", "10.0.0.1"},
                     {"SELECT var_value FROM config WHERE var_name='SNMP.Traps.ProcessUnmanagedNodes'", "1"},
                     {"SELECT need_server_restart FROM config WHERE var_name='SNMP.Traps.ProcessUnmanagedNodes'", "0"},
                     {"SELECT data_type FROM config WHERE var_name='SNMP.Traps.ProcessUnmanagedNodes'", "B"},
                     {"SELECT count(*) FROM config WHERE var_name IN ('BeaconHosts','ProcessTrapsFromUnmanagedNodes','SNMPPorts')", "0"}});
}

// Adds nothing to the class; the name of its own keeps the tests of the routine in a separate
// suite, with the same helpers at hand.
class ConvertGroupIdColumnTest : public Major31To35UpgradeTest
{
};

// Each case: the rows before, and after the conversion (before again where it fails).
TEST_P(ConvertGroupIdColumnTest, OldGroupIdsTakeBit30)
{
   struct Case
   {
      const char *name;
      // Decides whether converted ids may meet: with row_id as the key two rows can hold the same
      // user_id, with user_id as the key they cannot.
      const char *key; // the primary key of the table
      std::vector<const char *> before, after;
      bool converted;
   };
   // The conversion clears bit 31 and sets bit 30. As signed numbers, -2147483643 is 0x80000005
   // and becomes 0x40000005, or 1073741829, and -1, with all bits set, becomes 0x7FFFFFFF, or
   // 2147483647. Converted values have bit 31 clear, so a second run changes nothing. In the last
   // case the converted id is already taken by the second row, the key refuses the update, and
   // both rows must stay as they were.
   const Case cases[] = {
       {"bit 31 clear stays", "row_id", {"5", "1073741829", "0"}, {"5", "1073741829", "0"}, true},
       {"bit 31 and the low value, in two rows", "row_id", {"-2147483643", "-2147483643", "5"}, {"1073741829", "1073741829", "5"}, true},
       {"bits 31 and 30", "row_id", {"-1073741819", "-2147483647", "-1"}, {"1073741829", "1073741825", "2147483647"}, true},
       {"a second run", "row_id", {"1073741829", "1073741825", "2147483647"}, {"1073741829", "1073741825", "2147483647"}, true},
       {"an empty table", "row_id", {}, {}, true},
       {"a failing update", "user_id", {"-2147483643", "1073741829"}, {"-2147483643", "1073741829"}, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      ASSERT_TRUE(db.exec(std::string("CREATE TABLE group_ids (row_id integer not null, user_id integer not null, PRIMARY KEY(") + c.key + "))"));
      for (size_t i = 0; i < c.before.size(); i++)
         ASSERT_TRUE(db.exec("INSERT INTO group_ids (row_id,user_id) VALUES (" + std::to_string(i + 1) + "," + c.before[i] + ")"));
      connect(db);
      testing::internal::CaptureStdout();
      bool result = ConvertGroupIdColumn(L"group_ids", L"user_id");
      testing::internal::GetCapturedStdout();
      disconnect();
      EXPECT_EQ(result, c.converted);
      EXPECT_EQ(db.queryValue("SELECT count(*) FROM group_ids"), std::to_string(c.after.size()));
      // Rows are looked up by row_id, so a value that ended in the wrong row is noticed as well.
      for (size_t i = 0; i < c.after.size(); i++)
         EXPECT_EQ(db.queryValue("SELECT user_id FROM group_ids WHERE row_id=" + std::to_string(i + 1)), c.after[i]) << "row " << i + 1;
   }
   FreshDatabase db(GetParam());
   connect(db);
   testing::internal::CaptureStdout();
   // A table that cannot be read must count as a failure and not as an empty one, for which the
   // routine returns true.
   EXPECT_FALSE(ConvertGroupIdColumn(L"no_such_table", L"user_id"));
   testing::internal::GetCapturedStdout();
}

// The derived suite needs its own line; it runs only the test declared for it and does not repeat
// those of its base class.
INSTANTIATE_TEST_SUITE_P(Engines, ConvertGroupIdColumnTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

INSTANTIATE_TEST_SUITE_P(Engines, Major31To35UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
