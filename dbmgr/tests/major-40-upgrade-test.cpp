// The steps of major 40 on real fixtures: chains from databases created at
// 40, came through the older majors, or holding only some of their levels,
// that must end equal to the fixture built further on, and the rows single
// steps write, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>

namespace major40
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

const char *const VERSION = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'";
const char *const MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";
// The level rows record how far the back-ported changes of an older major have got in a database
// of major 40. A step that carries such a change has to raise the level along with the minor
// version, so many tests check both.
const char *const LEVEL_35 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.35'";

// Runs once per engine. A test builds a fixture at 40.x with the base class, walks it with
// runSteps to the minor version it is interested in, and reads the rows back with expectValues.
class Major40UpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatcher in this process, stopped before the step at 40.stopMinor; its output.
   std::string runSteps(const FreshDatabase &db, int32_t stopMinor)
   {
      // The stop lies before the step at stopMinor, so the database ends at exactly that version:
      // runSteps(db, 35) runs the step from 40.34 to 40.35 and leaves minor 35.
      return runDispatcher(db, UpgradeFromV40, 40, stopMinor);
   }
};

Seed Variable(const char *name, const char *value)
{
   // Seed values are SQL literals, so text needs its quotes here while numbers are passed bare. A
   // quote inside the value is not doubled, so pass text without one.
   return {"config", {{"var_name", std::string("'") + name + "'"}, {"var_value", std::string("'") + value + "'"}}};
}

std::string CountOf(const std::string &table, const std::string &condition)
{
   // The condition goes into the statement as written. Counting gives "0" for a missing row, so
   // the same kind of check serves for rows that must exist and rows that must not.
   return "SELECT count(*) FROM " + table + " WHERE " + condition;
}

struct ChainCase
{
   const char *name;
   // Given to the starting database and to the target alike; the comparison at the end only holds
   // if both start from the same levels.
   SchemaLevels levels;
   const char *level35After, *level36After, *level37After; // the levels when the chain ends
   std::vector<Check> checks;
};

// Rows of settings that back-ports create: at levels 6 and 11 of major 35, 2 and 9 of major 36.
std::vector<Check> BackPortSettings(const char *roaming, const char *eventPool, const char *tunnelTls, const char *syslogStorage)
{
   // "1" means the chain created the row, "0" that the level counted the change as already there.
   // With level 10 of major 35 and level 4 of major 36, levels 6 and 2 are passed but 11 and 9 are
   // still due, which gives 0, 1, 0, 1.
   return {{CountOf("config", "var_name='RoamingServer'"), roaming},
           {CountOf("config", "var_name='Events.Processor.PoolSize'"), eventPool},
           {CountOf("config", "var_name='AgentTunnels.TLS.MinVersion'"), tunnelTls},
           {CountOf("config", "var_name='Syslog.EnableStorage'"), syslogStorage}};
}

TEST_P(Major40UpgradeTest, ChainsReachTheFixtureAt40_35)
{
   // Without levels the back-ports run in full and leave 16, 17 and 6. A database that came
   // through 39 already holds level 17 of major 35, and the chain must not lower it to 16. A row
   // for major 41 alone makes the older back-ports count as present, so neither their settings nor
   // their level rows appear.
   const ChainCase cases[] = {
       {"created at 40.0", {}, "16", "17", "6", BackPortSettings("1", "1", "1", "1")},
       {"came through 39", LevelsOfOlderMajors(40), "17", "17", "6", BackPortSettings("0", "0", "0", "0")},
       {"a later major only", {{41, 2147483647}}, "<none>", "<none>", "<none>", BackPortSettings("0", "0", "0", "0")},
       {"some levels below the back-ports'", {{35, 10}, {36, 4}, {37, 3}}, "16", "17", "6", BackPortSettings("0", "1", "0", "1")},
   };
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Changes of later back-ports still missing at 40.35 stand apart by the levels, so the target has the same ones.
      FreshDatabase target(GetParam());
      build(target, UpgradeFixture{40, 35, c.levels, {}, ""});
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, 0, c.levels, {}, ""});
      std::string output = runSteps(db, 35);
      // rfind with position 0 tests that the output starts with this line, so nothing may be
      // printed before the first step. Together with the next check it shows that the chain ran
      // from its first step to its last.
      EXPECT_EQ(output.rfind("Upgrading from version 40.0 to 40.1\n", 0), 0u) << output;
      EXPECT_NE(output.find("Upgrading from version 40.34 to 40.35\n"), std::string::npos) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      // The comparison returns a list of differences, so an empty list means equal, and a failure
      // prints what differs.
      EXPECT_EQ(CompareWithFreshSchema(db, target), std::vector<std::string>{});
      expectValues(db, {{VERSION, "40"},
                        {MINOR, "35"},
                        {LEVEL_35, c.level35After},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.36'", c.level36After},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.37'", c.level37After},
                        {CountOf("notification_channels", "driver_name='SMTP'"), "2"}});
      expectValues(db, c.checks);
   }
}

// The scripts of the first back-port take the names this major gives them.
TEST_P(Major40UpgradeTest, TunnelHooksAndTrapSettingsOfTheBackPorts)
{
   FreshDatabase db(GetParam());
   // No levels are given, so the back-ported changes are due. The trap variable is seeded under
   // its old name and must be found under the new one with its value 1, while the old row is gone.
   build(db, UpgradeFixture{40, 1, {}, {}, ""},
         {Variable("ProcessTrapsFromUnmanagedNodes", "1"), Variable("SNMP.Traps.RateLimit.Duration", "30")});
   runSteps(db, 4);
   expectValues(db, {{"SELECT script_name FROM script_library WHERE script_id=23", "Hook::OpenBoundTunnel"},
                     {"SELECT script_name FROM script_library WHERE script_id=24", "Hook::OpenUnboundTunnel"},
                     {CountOf("script_library", "script_id=24 AND script_code LIKE '%$node%'"), "1"},
                     {"SELECT var_value FROM config WHERE var_name='SNMP.Traps.ProcessUnmanagedNodes'", "1"},
                     {CountOf("config", "var_name='ProcessTrapsFromUnmanagedNodes'"), "0"},
                     // No forced update here: the duration set keeps its value.
                     {"SELECT var_value FROM config WHERE var_name='SNMP.Traps.RateLimit.Duration'", "30"},
                     {CountOf("event_cfg", "event_code IN (109,110)"), "2"},
                     {LEVEL_35, "9"}});
}

TEST_P(Major40UpgradeTest, GroupIdsInTheTenTablesTakeTheirCurrentForm)
{
   // As a signed 32-bit number this is 0x80000001, bit 31 and bit 0. The expected 1073741825 is
   // 0x40000001: the group mark moves from bit 31 to bit 30 and the low bits stay.
   const char *const OLD_FORM = "-2147483647"; // bit 31 set
   const std::vector<std::pair<const char *, const char *>> columns = {
       {"user_groups", "id"},        {"user_group_members", "group_id"}, {"userdb_custom_attributes", "object_id"},
       {"acl", "user_id"},           {"dci_access", "user_id"},          {"alarm_category_acl", "user_id"},
       {"object_tools_acl", "user_id"}, {"graph_acl", "user_id"},        {"object_access_snapshot", "user_id"},
       {"responsible_users", "user_id"}};
   std::vector<Seed> seeds;
   // Only the identifier column is named; the other columns are left to the seeding code.
   for (const auto &[table, column] : columns)
      seeds.push_back({table, {{column, OLD_FORM}}});
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{40, 4, {}, {}, ""}, seeds);
   runSteps(db, 5);
   // The query has no WHERE clause, so it relies on the seeded row being the one it reads. Keep to
   // a single row per table when adding to the list.
   for (const auto &[table, column] : columns)
      EXPECT_EQ(db.queryValue(std::string("SELECT ") + column + " FROM " + table), "1073741825") << table;
   expectValues(db, {{MINOR, "5"}, {LEVEL_35, "10"}});
}

TEST_P(Major40UpgradeTest, InterfaceAliasMovesToObjectProperties)
{
   FreshDatabase db(GetParam());
   // Object 20 has an interface with an alias and object 21 has no interface, so 21 shows that the
   // move leaves other objects at null rather than giving them an empty text.
   build(db, UpgradeFixture{40, 10, {}, {}, ""},
         {{"object_properties", {{"object_id", "20"}}},
          {"object_properties", {{"object_id", "21"}}},
          {"interfaces", {{"id", "20"}, {"alias", "'uplink'"}}}});
   runSteps(db, 11);
   // Counting the alias column must fail, which shows that the step dropped it from interfaces
   // after copying it.
   expectValues(db, {{"SELECT alias FROM object_properties WHERE object_id=20", "uplink"},
                     {"SELECT alias FROM object_properties WHERE object_id=21", "<null>"},
                     {"SELECT count(alias) FROM interfaces", "<error>"},
                     {LEVEL_35, "15"}});
}

struct SmtpCase
{
   const char *name;
   std::vector<Seed> seeds;
   // The two channels must differ in nothing but that last line, so the test appends IsHTML=no or
   // IsHTML=yes to the same text.
   std::string settings; // the configuration without its IsHTML line
};

TEST_P(Major40UpgradeTest, SmtpSettingsBecomeTwoChannels)
{
   // The port is seeded last but expected third, so the order of the lines comes from the step and
   // not from the rows. With no variables stored, defaults are written, and an empty local host
   // name still gets its line.
   const SmtpCase cases[] = {
       {"set variables",
        {Variable("SMTP.Server", "mail.example.org"), Variable("SMTP.LocalHostName", "mon1"), Variable("SMTP.FromName", "Monitor"),
         Variable("SMTP.FromAddr", "monitor@example.org"), Variable("MailEncoding", "iso-8859-1"), Variable("SMTP.RetryCount", "3"),
         Variable("SMTP.Port", "2525")},
        "Server=mail.example.org\r\nRetryCount=3\r\nPort=2525\r\nLocalHostName=mon1\r\nFromName=Monitor\r\n"
        "FromAddr=monitor@example.org\r\nMailEncoding=iso-8859-1\r\n"},
       {"missing variables",
        {},
        "Server=localhost\r\nRetryCount=1\r\nPort=25\r\nLocalHostName=\r\nFromName=Orvane Server\r\nFromAddr=orvane@localhost\r\n"
        "MailEncoding=utf8\r\n"},
   };
   for (const SmtpCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::vector<Seed> seeds = c.seeds;
      // Action 7 has the type that must turn into 3 with the text channel as its target; action 8
      // has another type and must keep it.
      seeds.push_back({"actions", {{"action_id", "7"}, {"action_type", "2"}}});
      seeds.push_back({"actions", {{"action_id", "8"}, {"action_type", "1"}}});
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, 9, LevelsOfOlderMajors(40), {}, ""}, seeds);
      std::string output = runSteps(db, 10);
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      // The configuration ends without a line break after IsHTML. The pattern 'SMTP.%' matches
      // from the start of the name, so the new DefaultNotificationChannel.SMTP.Html row does not
      // count as a leftover setting.
      expectValues(db, {{MINOR, "10"},
                        {"SELECT configuration FROM notification_channels WHERE name='SMTP-Text'", c.settings + "IsHTML=no"},
                        {"SELECT configuration FROM notification_channels WHERE name='SMTP-HTML'", c.settings + "IsHTML=yes"},
                        {"SELECT description FROM notification_channels WHERE name='SMTP-Text'",
                         "Default SMTP text channel (automatically migrated)"},
                        {CountOf("config", "var_name LIKE 'SMTP.%' OR var_name='MailEncoding'"), "0"},
                        {"SELECT var_value FROM config WHERE var_name='DefaultNotificationChannel.SMTP.Html'", "SMTP-HTML"},
                        {"SELECT action_type FROM actions WHERE action_id=7", "3"},
                        {"SELECT channel_name FROM actions WHERE action_id=7", "SMTP-Text"},
                        {"SELECT action_type FROM actions WHERE action_id=8", "1"}});
   }
}

// Existing devices get the values the columns stand for when unknown, before they become NOT NULL.
TEST_P(Major40UpgradeTest, MobileDevicesGetMotionDefaults)
{
   FreshDatabase db(GetParam());
   // The device is seeded with its id alone, and no levels are given, so the step is due and has
   // to record level 8 of major 36 as well.
   build(db, UpgradeFixture{40, 19, {}, {}, ""}, {{"mobile_devices", {{"id", "30"}}}});
   runSteps(db, 20);
   expectValues(db, {{"SELECT speed FROM mobile_devices WHERE id=30", "-1"},
                     {"SELECT direction FROM mobile_devices WHERE id=30", "-1"},
                     {"SELECT altitude FROM mobile_devices WHERE id=30", "0"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.36'", "8"}});
}

// The administrators get the rights of categories and geolocation control; users kept by LDAP authenticate by it.
TEST_P(Major40UpgradeTest, RightsAndLdapUsersOfTheBackPortsOfMajor36)
{
   FreshDatabase db(GetParam());
   // The two users differ in flag 128, which is what the step goes by: user 5 has it and changes
   // to method 5, user 6 lacks it and stays at 0. The group starts with bit 0 set, so the check
   // also shows that new rights are added to old ones.
   build(db, UpgradeFixture{40, 21, {}, {}, ""},
         {{"user_groups", {{"id", "1073741825"}, {"name", "'Admins'"}, {"system_access", "1"}}},
          {"users", {{"id", "5"}, {"name", "'ldap'"}, {"flags", "128"}, {"auth_method", "0"}}},
          {"users", {{"id", "6"}, {"name", "'local'"}, {"flags", "0"}, {"auth_method", "0"}}}});
   runSteps(db, 29);
   expectValues(db, {{"SELECT system_access FROM user_groups WHERE id=1073741825", "52776558133249"}, // 1 | bit 44 | bit 45
                     {"SELECT auth_method FROM users WHERE id=5", "5"},
                     {"SELECT auth_method FROM users WHERE id=6", "0"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.36'", "17"}});
}

// A stored retention of 0 becomes the new default of 7; another value stays. Existing nodes get SSH port 22.
TEST_P(Major40UpgradeTest, InstanceRetentionAndSshPortOfTheBackPortsOfMajor37)
{
   for (const char *stored : {"0", "14"})
   {
      SCOPED_TRACE(stored);
      FreshDatabase db(GetParam());
      // The variable is stored under its old name and read back under
      // DataCollection.InstanceRetentionTime. The node is given no SSH port, so the 22 read later
      // comes from the upgrade.
      build(db, UpgradeFixture{40, 29, {}, {}, ""}, {Variable("InstanceRetentionTime", stored), {"nodes", {{"id", "40"}}}});
      runSteps(db, 35);
      // Looking at the first character is enough to tell "0" from "14"; a further value that
      // begins with 0 would need a real comparison. The default becomes 7 in both cases, whether
      // or not the stored value changes.
      expectValues(db, {{"SELECT var_value FROM config WHERE var_name='DataCollection.InstanceRetentionTime'", (stored[0] == '0') ? "7" : "14"},
                        {"SELECT default_value FROM config WHERE var_name='DataCollection.InstanceRetentionTime'", "7"},
                        {"SELECT ssh_port FROM nodes WHERE id=40", "22"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.37'", "6"}});
   }
}

// GetParam() returns one of these two engines, so each test above runs on both, with the engine's
// name in the name of the test.
INSTANTIATE_TEST_SUITE_P(Engines, Major40UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace major40
