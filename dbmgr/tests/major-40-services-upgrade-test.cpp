// The step of major 40 that turns the service level model into business
// services, on real fixtures: chains from 40.69 that must end equal to the
// fixture at 40.70, and the rows the conversion leaves, checked right after
// the step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/upgrade-dispatchers.h>
#include <ctime>

namespace major40services
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

const char *const MINOR = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'";

// The step works through state of the whole process: the connection, the error flag and the stop
// version. The method below sets all three and takes the connection and the stop version down
// again before it returns.
class Major40ServicesUpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatcher in this process from 40.69, stopped at 40.70; its output.
   std::string runStep(const FreshDatabase &db, bool ignoreErrors = false)
   {
      connect(db);
      // This is set on every run, false included, because the flag is global and would otherwise
      // stay on after a run under -X.
      g_ignoreErrors = ignoreErrors;
      // Without a stop version the dispatcher would not be held at 40.70, and the rows could no
      // longer be read as this one step leaves them.
      SetUpgradeStopVersion(40, 70);
      testing::internal::CaptureStdout();
      UpgradeFromV40();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }
};

// The middle upgrade tests define the same helper; the separate namespaces keep the two
// definitions from clashing when both are linked into one program.
std::string CountOf(const std::string &table, const std::string &condition)
{
   return "SELECT count(*) FROM " + table + " WHERE " + condition;
}

std::string Quoted(const std::string &text)
{
   return "'" + text + "'";
}

// In these tests class 28 is a business service and 29 a node link, so a link that turns into a
// service changes from 29 to 28.
Seed Container(const std::string &id, const std::string &objectClass)
{
   return {"object_containers", {{"id", id}, {"object_class", objectClass}}};
}

// The container comes first and the object second. Both are strings, so a swapped pair would
// compile and turn the relation upside down.
Seed Member(const std::string &container, const std::string &object)
{
   return {"container_members", {{"container_id", container}, {"object_id", object}}};
}

Seed Named(const std::string &object, const std::string &name)
{
   return {"object_properties", {{"object_id", object}, {"name", Quoted(name)}}};
}

// The history is a list of changes, not of periods. A change to 4 starts a downtime, 5 neither
// starts nor ends one, and a change to 0 or 1 ends it.
Seed StatusChange(const std::string &service, const std::string &time, const std::string &status)
{
   return {"slm_service_history", {{"service_id", service}, {"change_timestamp", time}, {"new_status", status}}};
}

// A close time of 0 marks an open ticket. The step closes such a ticket at the time of the upgrade
// and leaves other close times alone.
Seed Ticket(const std::string &id, const std::string &check, const std::string &service, const std::string &closed = "0")
{
   return {"slm_tickets", {{"ticket_id", id}, {"check_id", check}, {"service_id", service}, {"close_timestamp", closed}}};
}

struct ChainCase
{
   const char *name;
   SchemaLevels levels;
};

TEST_P(Major40ServicesUpgradeTest, ChainsReachTheFixtureAt40_70)
{
   // The levels decide which back-ported columns the starting tables have, so these cases check
   // that the step works with and without them.
   const ChainCase cases[] = {
       {"created at 40.0", {}},
       {"came through 39", LevelsOfOlderMajors(40)},
       {"a later major only", {{41, 2147483647}}},
       {"some levels below the back-ports'", {{35, 10}, {36, 4}, {37, 3}}},
   };
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // At the same levels: the back-ports further on leave their columns out of both.
      FreshDatabase target(GetParam());
      build(target, UpgradeFixture{40, 70, c.levels, {}, ""});
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, 69, c.levels, {}, ""});
      std::string output = runStep(db);
      EXPECT_EQ(output.rfind("Upgrading from version 40.69 to 40.70\n", 0), 0u) << output;
      EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
      EXPECT_EQ(CompareWithFreshSchema(db, target), std::vector<std::string>{});
      // These values are written out by hand, so a mistake shared by the fixture and the step
      // would still show. The LIKE takes in the thresholds for objects and for data collection, so
      // 8 counts the choices of both.
      expectValues(db, {{MINOR, "70"},
                        {"SELECT data_type FROM config WHERE var_name='BusinessServices.Check.Threshold.DataCollection'", "C"},
                        {"SELECT description FROM config WHERE var_name='BusinessServices.Check.Threshold.Objects'",
                         "Default threshold for business service objects checks"},
                        {"SELECT units FROM config WHERE var_name='BusinessServices.History.RetentionTime'", "days"},
                        {"SELECT var_value FROM config WHERE var_name='BusinessServices.History.RetentionTime'", "90"},
                        {CountOf("config_values", "var_name LIKE 'BusinessServices.Check.Threshold.%'"), "8"},
                        {"SELECT var_description FROM config_values WHERE var_name='BusinessServices.Check.Threshold.Objects' AND "
                         "var_value='4'",
                         "Critical"}});
   }
}

struct CheckOutcome
{
   const char *id;
   const char *service, *relatedObject, *description;
};

// Node link 30 stands in the root, 40 in service 10, 50 in no container;
// each holds one check and links one node (300, 400, 500). Check 60 is in
// no container, 61 in services 20 and 10, 70 is a template.
TEST_P(Major40ServicesUpgradeTest, NodeLinksAndChecksBecomeServiceRows)
{
   FreshDatabase db(GetParam());
   // Container 9 is the root. Members 42 and 52 are not checks and show what happens to other
   // members of a removed link: 42 moves to service 10 and 52 to 0. Object 40 gets rows in several
   // object tables and a gps_history_40 table, because their absence later proves a removal only
   // if they were there before. Check 61 is entered in 20 before 10, so the expected 10 is not
   // simply the first membership stored.
   build(db, UpgradeFixture{40, 69, LevelsOfOlderMajors(40), {"CREATE TABLE gps_history_40 (latitude integer)"}, ""},
         {{"business_services", {{"service_id", "10"}}},
          {"business_services", {{"service_id", "20"}}},
          Container("10", "28"),
          Container("20", "28"),
          Container("30", "29"),
          Container("40", "29"),
          Container("50", "29"),
          Member("9", "10"),
          Member("9", "20"),
          Member("9", "30"),
          Member("10", "40"),
          {"node_links", {{"nodelink_id", "30"}, {"node_id", "300"}}},
          {"node_links", {{"nodelink_id", "40"}, {"node_id", "400"}}},
          {"node_links", {{"nodelink_id", "50"}, {"node_id", "500"}}},
          Named("30", "link in the root"),
          Named("40", "link in a service"),
          {"acl", {{"object_id", "40"}, {"user_id", "1"}}},
          {"object_custom_attributes", {{"object_id", "40"}, {"attr_name", "'a'"}}},
          {"object_urls", {{"object_id", "40"}, {"url_id", "1"}}},
          {"responsible_users", {{"object_id", "40"}, {"user_id", "1"}}},
          {"slm_checks", {{"id", "31"}, {"current_ticket", "1"}}},
          Member("30", "31"),
          Named("31", "check of the root link"),
          {"slm_checks", {{"id", "41"}}},
          Member("40", "41"),
          Named("41", "check of the inner link"),
          Member("40", "42"),
          {"slm_checks", {{"id", "51"}}},
          Member("50", "51"),
          Named("51", "check of the lone link"),
          Member("50", "52"),
          {"slm_checks", {{"id", "60"}}},
          Named("60", "check alone"),
          {"slm_checks", {{"id", "61"}}},
          Member("20", "61"),
          Member("10", "61"),
          Named("61", "check of two"),
          {"slm_checks", {{"id", "70"}, {"is_template", "1"}}},
          Member("10", "70"),
          Named("70", "template"),
          Ticket("1", "31", "30"),
          Ticket("2", "41", "40", "150"),
          Ticket("3", "51", "50", "150"),
          StatusChange("9", "50", "4"),
          StatusChange("30", "100", "4"),
          StatusChange("40", "100", "4"),
          StatusChange("40", "200", "0"),
          StatusChange("50", "300", "4")});
   std::string output = runStep(db);
   EXPECT_EQ(output.find("Rolling back"), std::string::npos) << output;
   // Check 31 keeps 30 as its service, as that link becomes one. The link of 41 is removed, so its
   // parent 10 takes over, and the link of 51 has no parent, which gives 0. These three take the
   // node of their link as related object. The template 70 has no entry, since its row must be
   // gone.
   const CheckOutcome checks[] = {
       {"31", "30", "300", "check of the root link"},
       {"41", "10", "400", "check of the inner link"},
       {"51", "0", "500", "check of the lone link"},
       {"60", "0", "0", "check alone"},
       {"61", "10", "0", "check of two"},
   };
   for (const CheckOutcome &check : checks)
   {
      std::string row = std::string(" FROM business_service_checks WHERE id=") + check.id;
      expectValues(db, {{"SELECT service_id" + row, check.service},
                        {"SELECT related_object" + row, check.relatedObject},
                        {"SELECT description" + row, check.description},
                        {"SELECT current_ticket" + row, "0"}});
   }
   // The changes of link 40 at 100 and 200 make one closed period, now under its parent 10. Link
   // 50 has one change to 4 at 300, so its period lies under 0 with an end set by the upgrade,
   // which is not checked here. The change of the root at 50 leaves no period although it is a 4.
   expectValues(db, {{MINOR, "70"},
                     // The node link in the root is a service with its members, object rows and history.
                     {"SELECT object_class FROM object_containers WHERE id=30", "28"},
                     {"SELECT instance FROM business_services WHERE id=30", ""},
                     {"SELECT dci_status_threshold FROM business_services WHERE id=30", "0"},
                     {CountOf("container_members", "container_id=9 AND object_id=30"), "1"},
                     {CountOf("object_properties", "object_id=30"), "1"},
                     {CountOf("business_service_downtime", "service_id=30 AND from_timestamp=100"), "1"},
                     // The others are gone; their members, history and tickets went to their parent, 0 for none.
                     {CountOf("object_containers", "id IN (40,50)"), "0"},
                     {CountOf("container_members", "object_id=40 OR container_id IN (30,40,50)"), "0"},
                     {CountOf("container_members", "container_id=10 AND object_id=42"), "1"},
                     {CountOf("container_members", "container_id=0 AND object_id=52"), "1"},
                     {CountOf("business_service_downtime", "service_id=10 AND from_timestamp=100 AND to_timestamp=200"), "1"},
                     {CountOf("business_service_downtime", "service_id=0 AND from_timestamp=300"), "1"},
                     {"SELECT service_id FROM business_service_tickets WHERE ticket_id=2", "10"},
                     {"SELECT service_id FROM business_service_tickets WHERE ticket_id=3", "0"},
                     {CountOf("object_properties", "object_id=40"), "0"},
                     {CountOf("acl", "object_id=40"), "0"},
                     {CountOf("object_custom_attributes", "object_id=40"), "0"},
                     {CountOf("object_urls", "object_id=40"), "0"},
                     {CountOf("responsible_users", "object_id=40"), "0"},
                     {"SELECT count(*) FROM gps_history_40", "<error>"},
                     // Checks are no objects any more; the template is gone; tickets name their check.
                     {CountOf("object_properties", "object_id IN (31,41,51,60,61,70)"), "0"},
                     {CountOf("container_members", "object_id IN (31,41,51,60,61,70)"), "0"},
                     {CountOf("business_service_checks", "id=70"), "0"},
                     {"SELECT check_description FROM business_service_tickets WHERE ticket_id=1", "check of the root link"},
                     {"SELECT check_description FROM business_service_tickets WHERE ticket_id=3", "check of the lone link"},
                     // The root's own history is dropped.
                     {CountOf("business_service_downtime", "service_id=9"), "0"},
                     {"SELECT count(*) FROM node_links", "<error>"},
                     {"SELECT count(*) FROM slm_service_history", "<error>"}});
}

struct Period
{
   // The number matches the position in the history of the change that ends the period; for one
   // still open at the end it is one more than the count of changes. Numbers may therefore have
   // gaps.
   int record;
   int service, from, to; // to 0: left open, so closed at the upgrade
};

struct HistoryCase
{
   const char *name;
   std::vector<Seed> history;
   std::vector<Period> periods;
};

TEST_P(Major40ServicesUpgradeTest, StatusHistoryBecomesDowntimePeriods)
{
   // In the first case the downtime opens at 100, runs through the 5 at 150 and ends with the
   // third change at 200, which gives record 3; the one from 300 is still open after all four
   // changes and gets 5. In the second, the row of service 8 at 120 is where the period of service
   // 7 is written, as record 2, but its end is the time of the upgrade, not 120. Service 8 then
   // gets record 3.
   const HistoryCase cases[] = {
       {"service 7 alone",
        {StatusChange("7", "100", "4"), StatusChange("7", "150", "5"), StatusChange("7", "200", "0"), StatusChange("7", "300", "4")},
        {{3, 7, 100, 200}, {5, 7, 300, 0}}},
       {"services 7 and 8",
        {StatusChange("7", "100", "4"), StatusChange("8", "120", "4"), StatusChange("8", "130", "1")},
        {{2, 7, 100, 0}, {3, 8, 120, 130}}},
       {"never critical", {StatusChange("7", "100", "3"), StatusChange("7", "200", "5")}, {}},
       {"no history", {}, {}},
   };
   for (const HistoryCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{40, 69, LevelsOfOlderMajors(40), {}, ""}, c.history);
      // The step reads the clock itself, so the exact time is not known. Readings before and after
      // it give the bounds, and BETWEEN includes both, so a run within a single second passes as
      // well.
      const long long before = time(nullptr);
      runStep(db);
      const long long after = time(nullptr);
      // The count comes first because the loop below looks just for the expected periods and would
      // not notice an extra one.
      EXPECT_EQ(db.queryValue("SELECT count(*) FROM business_service_downtime"), std::to_string(c.periods.size()));
      for (const Period &p : c.periods)
      {
         std::string end = (p.to != 0) ? "to_timestamp=" + std::to_string(p.to)
                                       : "to_timestamp BETWEEN " + std::to_string(before) + " AND " + std::to_string(after);
         EXPECT_EQ(db.queryValue(CountOf("business_service_downtime", "record_id=" + std::to_string(p.record) +
                                                                          " AND service_id=" + std::to_string(p.service) +
                                                                          " AND from_timestamp=" + std::to_string(p.from) + " AND " + end)),
                   "1")
             << "record " << p.record;
      }
   }
}

struct AutoBindCase
{
   const char *objectId, *bindFlag, *unbindFlag, *flags;
};

TEST_P(Major40ServicesUpgradeTest, AutoBindFlagsJoinIntoOneColumn)
{
   // Binding counts 1 and unbinding 2, so the four combinations give 1, 2, 3 and 0. The old flags
   // are seeded as text with their SQL quotes, while the expected value is the joined number.
   const AutoBindCase cases[] = {{"1", "'1'", "'0'", "1"}, {"2", "'0'", "'1'", "2"}, {"3", "'1'", "'1'", "3"}, {"4", "'0'", "'0'", "0"}};
   std::vector<Seed> seeds;
   for (const AutoBindCase &c : cases)
      seeds.push_back(
          {"auto_bind_target",
           {{"object_id", c.objectId}, {"bind_flag", c.bindFlag}, {"unbind_flag", c.unbindFlag}, {"bind_filter", "'return true;'"}}});
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{40, 69, LevelsOfOlderMajors(40), {}, ""}, seeds);
   runStep(db);
   for (const AutoBindCase &c : cases)
      EXPECT_EQ(db.queryValue(std::string("SELECT flags FROM auto_bind_target WHERE object_id=") + c.objectId), c.flags) << c.objectId;
   expectValues(db, {{"SELECT bind_filter_1 FROM auto_bind_target WHERE object_id=1", "return true;"},
                     {"SELECT bind_filter_2 FROM auto_bind_target WHERE object_id=1", "<null>"}});
}

// Ticket 1 and the period of service 7 are open, ticket 2 was closed at 150.
TEST_P(Major40ServicesUpgradeTest, OpenTicketsAndDowntimeCloseAtOneTime)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{40, 69, LevelsOfOlderMajors(40), {}, ""},
         {{"slm_checks", {{"id", "5"}, {"current_ticket", "1"}}},
          Ticket("1", "5", "7"),
          Ticket("2", "5", "7", "150"),
          StatusChange("7", "100", "4")});
   const long long before = time(nullptr);
   runStep(db);
   const long long after = time(nullptr);
   const std::string now = "BETWEEN " + std::to_string(before) + " AND " + std::to_string(after);
   // The join matches ticket and period by equal times, so it holds just when both got the same
   // reading of the clock. Two readings could differ by a second and still both lie within the
   // bounds. The check must no longer point at ticket 1, which is closed now.
   expectValues(db, {{CountOf("business_service_tickets", "ticket_id=1 AND close_timestamp " + now), "1"},
                     {"SELECT count(*) FROM business_service_tickets t, business_service_downtime d WHERE t.ticket_id=1 AND "
                      "d.to_timestamp=t.close_timestamp",
                      "1"},
                     {"SELECT close_timestamp FROM business_service_tickets WHERE ticket_id=2", "150"},
                     {"SELECT current_ticket FROM business_service_checks WHERE id=5", "0"}});
}

// A check's object rows are removed one table after another: without
// object_urls the step rolls back, and under -X the other rows still go and
// the step ends at 40.70 on both engines.
TEST_P(Major40ServicesUpgradeTest, FailedObjectRowDeleteStopsTheStepUnlessIgnored)
{
   for (bool ignoreErrors : {false, true})
   {
      SCOPED_TRACE(ignoreErrors ? "under -X" : "without -X");
      FreshDatabase db(GetParam());
      // The table is dropped while the fixture is made, so the delete on it fails inside the step.
      // The rows in acl and responsible_users show whether the deletes in other tables took
      // effect.
      build(db, UpgradeFixture{40, 69, LevelsOfOlderMajors(40), {"DROP TABLE object_urls"}, ""},
            {{"slm_checks", {{"id", "5"}}},
             Named("5", "check"),
             {"acl", {{"object_id", "5"}, {"user_id", "1"}}},
             {"responsible_users", {{"object_id", "5"}, {"user_id", "1"}}}});
      std::string output = runStep(db, ignoreErrors);
      EXPECT_EQ(output.find("Rolling back") != std::string::npos, !ignoreErrors) << output;
      // Without -X the rollback leaves both rows and the version at 40.69. Under -X both rows must
      // be gone: PostgreSQL refuses further statements in a transaction after an error, so this
      // checks that an ignored failure does not block the work that follows it.
      expectValues(db, {{MINOR, ignoreErrors ? "70" : "69"},
                        {CountOf("acl", "object_id=5"), ignoreErrors ? "0" : "1"},
                        {CountOf("responsible_users", "object_id=5"), ignoreErrors ? "0" : "1"}});
   }
}

INSTANTIATE_TEST_SUITE_P(Engines, Major40ServicesUpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace major40services
