// The steps of major 40 from 40.70 to 40.88 on real fixtures: chains from
// 40.70 at the levels a database may hold, which must end equal to the
// fixture built at 40.88, and the rows single steps write, checked right
// after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>

namespace major40late
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

const char *const MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";
const char *const LEVEL_39 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.39'";
// Kept without quotes, because RuleOf adds them.
const char *const ALARM_RULE = "aa188673-049f-4c4d-8767-c1cf443c9547";

class Major40LateUpgradeTest : public UpgradeStepTest
{
 protected:
   // The step at stopMinor itself is not run, so a start at 40.71 with stopMinor 72 runs one step.
   std::string runSteps(const FreshDatabase &db, int32_t stopMinor) { return runUpgrade(db, UpgradeFromV40, 40, stopMinor); }
};

// Makes an SQL text literal. A quote inside the text is not doubled, so it would end the literal
// early.
std::string Quoted(const std::string &text)
{
   return "'" + text + "'";
}

// Sets name and value alone; rows that need another column, such as need_server_restart, are
// written out in full.
Seed Variable(const char *name, const char *value)
{
   return {"config", {{"var_name", Quoted(name)}, {"var_value", Quoted(value)}}};
}

// The choices of a setting are in a table of their own, so renaming the setting in config leaves
// this row under the old name unless the step moves it as well.
Seed Choice(const char *name, const char *value)
{
   return {"config_values", {{"var_name", Quoted(name)}, {"var_value", Quoted(value)}}};
}

std::string CountOf(const std::string &table, const std::string &condition)
{
   return "SELECT count(*) FROM " + table + " WHERE " + condition;
}

// Looks a rule up by its GUID, since its number is what the steps assign and the tests want to
// learn. Asked for the rule_id of ALARM_RULE, the query yields 1 in a policy that was empty and 8
// where the highest rule was 7.
std::string RuleOf(const std::string &guid, const std::string &column)
{
   return "SELECT " + column + " FROM event_policy WHERE rule_guid='" + guid + "'";
}

struct ChainCase
{
   const char *name;
   SchemaLevels levels;
   const char *level39After;
   const char *packageType; // of the package stored before the chain
};

TEST_P(Major40LateUpgradeTest, ChainsReachTheFixtureAt40_88)
{
   const ChainCase cases[] = {
       {"created at 40", {}, "15", "agent-installer"},
       {"came through 39", LevelsOfOlderMajors(40), "17", "<null>"},
       {"a later major only", {{41, 2147483647}}, "<none>", "<null>"},
       {"major 39 left at 13", {{39, 13}}, "15", "agent-installer"},
       {"major 39 left at 14", {{39, 14}}, "15", "agent-installer"},
       {"major 39 left at 15", {{39, 15}}, "15", "<null>"},
   };
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // At the same levels, so that back-ports after 40.88 leave their changes out of both.
      FreshDatabase target(GetParam());
      build(target, UpgradeFixture{40, 88, c.levels, {}, ""});
      FreshDatabase db(GetParam());
      // The two extra rows are put in this database and not in the target, yet the comparison must
      // come out empty, so what became of them is read by value. They show what new columns hold
      // for rows stored before the chain: region, for one, is null.
      build(db, UpgradeFixture{40, 70, c.levels, {}, ""}, {{"agent_pkg", {{"pkg_id", "1"}}}, {"object_properties", {{"object_id", "9"}}}});
      std::string output = runSteps(db, 88);
      // With the start position 0, rfind can match at the beginning alone, so the output must open
      // with this step.
      EXPECT_EQ(output.rfind("Upgrading from version 40.70 to 40.71\n", 0), 0u) << output;
      EXPECT_NE(output.find("Upgrading from version 40.87 to 40.88\n"), std::string::npos) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      EXPECT_EQ(CompareWithFreshSchema(db, target), std::vector<std::string>{});
      expectValues(db, {{MINOR, "88"},
                        {LEVEL_39, c.level39After},
                        {"SELECT pkg_type FROM agent_pkg WHERE pkg_id=1", c.packageType},
                        {"SELECT region FROM object_properties WHERE object_id=9", "<null>"}});
   }
}

struct RowCase
{
   const char *name;
   // The range may cover several steps: 74 to 79 runs five, 78 to 79 runs one.
   int32_t startMinor, stopMinor;
   // Inserted at startMinor, so names and columns are those from before the steps, such as
   // config_poll_timestamp still in dc_targets at 40.71.
   std::vector<Seed> seeds;
   // Read at stopMinor, before later steps can change the rows again.
   std::vector<Check> checks;
};

// The start matters as much as the seeds. In the run from 74 the alarm rule is made on the way, so
// event 124 joins it and rule 1 ends with events 121 and 124. A run from 78 has no such rule, and
// the same step must then leave policy_event_list empty and still reach 79.
TEST_P(Major40LateUpgradeTest, RowsRightAfterTheirStep)
{
   // Some seeds are there for an edge. A policy with rules 7 and 3 must give 8 and 9, so the new
   // numbers come from the highest rule and not from the count or the last row. Check 1 has ticket
   // 0 and gets status 0; check 2 has ticket 5 and gets status 4 with that ticket's reason; check
   // 3 names ticket 6, which is not stored, and gets status 4 with a null reason. SMTPServer must
   // survive while SMTP.Server is deleted.
   const RowCase cases[] = {
       {"poll timestamps move to their own table", 71, 72,
        {{"dc_targets", {{"id", "5"}, {"config_poll_timestamp", "100"}, {"instance_poll_timestamp", "200"}}},
         {"dc_targets", {{"id", "6"}, {"config_poll_timestamp", "300"}, {"instance_poll_timestamp", "400"}}}},
        {{"SELECT instance_poll_timestamp FROM pollable_objects WHERE id=5", "200"},
         {"SELECT config_poll_timestamp FROM pollable_objects WHERE id=6", "300"},
         {"SELECT count(config_poll_timestamp) FROM dc_targets", "<error>"},
         {"SELECT count(instance_poll_timestamp) FROM dc_targets", "<error>"}}},
       {"no targets: an empty table of poll timestamps", 71, 72, {},
        {{"SELECT count(*) FROM pollable_objects", "0"}, {"SELECT count(config_poll_timestamp) FROM dc_targets", "<error>"}}},
       {"the trusted nodes check takes its dotted name and needs no restart", 73, 74,
        {{"config", {{"var_name", "'CheckTrustedNodes'"}, {"var_value", "'1'"}, {"need_server_restart", "1"}}}},
        {{"SELECT var_value FROM config WHERE var_name='Objects.Security.CheckTrustedNodes'", "1"},
         {"SELECT need_server_restart FROM config WHERE var_name='Objects.Security.CheckTrustedNodes'", "0"},
         {CountOf("config", "var_name='CheckTrustedNodes'"), "0"}}},
       {"the rules of an empty policy get 1 to 4, and the degraded event joins the alarm rule", 74, 79, {},
        {{RuleOf(ALARM_RULE, "rule_id"), "1"},
         {RuleOf(ALARM_RULE, "alarm_severity"), "5"},
         {RuleOf(ALARM_RULE, "alarm_key"), "BUSINESS_SERVICE_CRITICAL_%i"},
         {RuleOf(ALARM_RULE, "alarm_message"), "%m"},
         {RuleOf("af00706c-b92a-4335-b441-190609c2494f", "rule_id"), "2"},
         {RuleOf("af00706c-b92a-4335-b441-190609c2494f", "alarm_severity"), "6"},
         {RuleOf("9169a40b-cd9d-4328-b113-f690ef57773e", "rule_id"), "3"},
         {RuleOf("81320995-d6db-4a3c-9670-12400eba4fe6", "rule_id"), "4"},
         {RuleOf("81320995-d6db-4a3c-9670-12400eba4fe6", "alarm_key"), "ICMP_UNREACHABLE_%i"},
         {RuleOf("81320995-d6db-4a3c-9670-12400eba4fe6", "alarm_timeout_event"), "43"},
         {"SELECT count(*) FROM policy_event_list WHERE rule_id=1 AND event_code IN (121,124)", "2"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=2", "120"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=3", "122"},
         {"SELECT event_code FROM policy_event_list WHERE rule_id=4", "123"},
         {"SELECT severity FROM event_cfg WHERE event_code=122", "3"},
         {"SELECT event_name FROM event_cfg WHERE event_code=124", "SYS_BUSINESS_SERVICE_DEGRADED"}}},
       {"the rules follow the highest rule", 74, 75,
        {{"event_policy", {{"rule_id", "7"}, {"rule_guid", "'a-rule'"}}}, {"event_policy", {{"rule_id", "3"}, {"rule_guid", "'b-rule'"}}}},
        {{RuleOf(ALARM_RULE, "rule_id"), "8"}, {RuleOf("af00706c-b92a-4335-b441-190609c2494f", "rule_id"), "9"}}},
       {"checks get a status from their ticket, and no alarm rule binds the degraded event", 78, 79,
        {{"business_service_checks", {{"id", "1"}, {"current_ticket", "0"}}},
         {"business_service_checks", {{"id", "2"}, {"current_ticket", "5"}}},
         {"business_service_checks", {{"id", "3"}, {"current_ticket", "6"}}},
         {"business_service_tickets", {{"ticket_id", "5"}, {"reason", "'disk full'"}}}},
        {{"SELECT status FROM business_service_checks WHERE id=1", "0"},
         {"SELECT failure_reason FROM business_service_checks WHERE id=1", "<null>"},
         {"SELECT status FROM business_service_checks WHERE id=2", "4"},
         {"SELECT failure_reason FROM business_service_checks WHERE id=2", "disk full"},
         {"SELECT status FROM business_service_checks WHERE id=3", "4"},
         {"SELECT failure_reason FROM business_service_checks WHERE id=3", "<null>"},
         {CountOf("event_cfg", "event_code=124"), "1"},
         {"SELECT count(*) FROM policy_event_list", "0"},
         {MINOR, "79"}}},
       {"the business service events are named by their GUIDs", 79, 80,
        {{"event_cfg", {{"event_code", "120"}, {"event_name", "'OLD'"}, {"guid", "'ffe557a4-f572-44a8-928e-020b3fbd07b0'"}}},
         {"event_cfg", {{"event_code", "300"}, {"event_name", "'OTHER'"}, {"guid", "'other'"}}}},
        {{"SELECT event_name FROM event_cfg WHERE event_code=120", "SYS_BUSINESS_SERVICE_OPERATIONAL"},
         {"SELECT event_name FROM event_cfg WHERE event_code=300", "OTHER"}}},
       {"targets get no web service proxy", 80, 81, {{"dc_targets", {{"id", "5"}}}},
        {{"SELECT web_service_proxy FROM dc_targets WHERE id=5", "0"}}},
       {"settings take dotted names, their choices too, and the obsolete ones go", 81, 82,
        {Variable("AgentCommandTimeout", "4000"), Variable("XMPPPort", "5222"), Variable("StatusShift", "1"),
         Variable("MessageOfTheDay", "hello"), Variable("RADIUSSecret", "s3"), Variable("SMTP.Server", "mail"),
         Variable("SMTP.FromName", "me"), Variable("MailEncoding", "utf8"), Variable("EnableAuditLog", "1"),
         Variable("AgentDefaultSharedSecret", "x"), Variable("SMTPServer", "kept"), Choice("DefaultEncryptionPolicy", "1"),
         Choice("XMPPPort", "5222"), Choice("StatusShift", "1")},
        {{"SELECT var_value FROM config WHERE var_name='Agent.CommandTimeout'", "4000"},
         {"SELECT var_value FROM config WHERE var_name='XMPP.Port'", "5222"},
         {"SELECT var_value FROM config WHERE var_name='Objects.StatusCalculation.Shift'", "1"},
         {"SELECT var_value FROM config WHERE var_name='Server.MessageOfTheDay'", "hello"},
         {"SELECT var_value FROM config WHERE var_name='RADIUS.Secret'", "s3"},
         {"SELECT var_value FROM config WHERE var_name='SMTPServer'", "kept"},
         {CountOf("config", "var_name LIKE 'SMTP.%' OR var_name IN ('MailEncoding','EnableAuditLog','AgentDefaultSharedSecret')"), "0"},
         {CountOf("config", "var_name IN ('AgentCommandTimeout','XMPPPort','StatusShift','MessageOfTheDay','RADIUSSecret')"), "0"},
         {CountOf("config_values", "var_name='Agent.DefaultEncryptionPolicy'"), "1"},
         {CountOf("config_values", "var_name='XMPP.Port'"), "1"},
         // Its setting is renamed, but its choices are not among those moved.
         {CountOf("config_values", "var_name='StatusShift'"), "1"}}},
       {"the script error event gets its five parameters", 86, 87,
        {{"event_cfg", {{"event_code", "88"}, {"guid", "'2cc78efe-357a-4278-932f-91e36754c775'"}, {"description", "'old'"}}}},
        {{CountOf("event_cfg", "event_code=88 AND description LIKE 'Generated when server encounters OVSL script execution error.%"
                               "5) Context'"),
          "1"}}},
   };
   for (const RowCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      // All row cases start with the levels of the older majors recorded; databases without them
      // are left to the chain test.
      build(db, UpgradeFixture{40, c.startMinor, LevelsOfOlderMajors(40), {}, ""}, c.seeds);
      std::string output = runSteps(db, c.stopMinor);
      // Needed beside the row checks, since some expected values hold before the step as well,
      // such as SMTPServer being "kept"; a step that was rolled back could pass those.
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      expectValues(db, c.checks);
   }
}

// The tests run once per engine, with the cases of a table inside one test, so a failure shows the
// engine through EngineName and the case through SCOPED_TRACE.
INSTANTIATE_TEST_SUITE_P(Engines, Major40LateUpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace major40late
