// The steps of majors 50 to 52 on real fixtures: the undo rows build a
// database at each major, chains through the three majors end in the
// schema of 53.0, and the rows single steps convert are checked right after
// their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <ovsl-compiler.h>
#include <upgrade/major-50-steps.h>
#include <upgrade/majors-50-52-shared.h>
#include <upgrade/upgrade-dispatchers.h>

// Named, as the build joins test files into one unit.
namespace majors_50_to_52
{
using Seed = UpgradeStepTest::Seed;
using Check = UpgradeStepTest::Check;

// Holds what the step tests share. A typical test builds a fixture one minor below the step under
// test, calls runTo with the next minor, and reads the converted rows back with expectValues. The
// class is parameterized by engine, so every FreshDatabase is made from GetParam().
class Major50To52UpgradeTest : public UpgradeStepTest
{
 protected:
   // The program's own dispatchers in this process, from the fixture's major
   // on, stopped before the step at stopMajor.stopMinor; their output.
   std::string runTo(const FreshDatabase &db, int32_t stopMajor, int32_t stopMinor, bool ignoreErrors = false)
   {
      // The stop version is exclusive: runTo(db, 50, 33) on a fixture at 50.32 runs the one step
      // that leaves the database at 50.33. A caller can call again with a higher stop on the same
      // database to look at it between steps, because the connection is opened and closed within
      // each call.
      connect(db);
      // This is a global and is not put back afterwards. Each call of runTo sets it anew, so a
      // test that passes true does not affect the next runTo.
      g_ignoreErrors = ignoreErrors;
      SetUpgradeStopVersion(stopMajor, stopMinor);
      // GoogleTest allows one stdout capture at a time, so nothing between here and
      // GetCapturedStdout may return early, or the next capture in this process would abort.
      testing::internal::CaptureStdout();
      // The dispatchers run in ascending order of major, and the first that returns false ends the
      // run. A fixture at 51 or 52 still passes through UpgradeFromV50, so this relies on a
      // dispatcher returning true when the database is already past its major. The false is not
      // reported to the caller; a failed step shows up in the values the test checks and in the
      // returned output.
      for (UpgradeDispatcher dispatcher : {UpgradeFromV50, UpgradeFromV51, UpgradeFromV52})
      {
         if (!dispatcher())
            break;
      }
      std::string output = testing::internal::GetCapturedStdout();
      // The stop version belongs to the process, not to the connection. Left set, it would also
      // apply to later dispatcher runs in the same test program.
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // A schema operation of the database library on the fixture, to give it an older shape.
   void reshape(const FreshDatabase &db, const std::function<bool(db_handle_t *)> &operation)
   {
      // Opens its own connection, independent of the one runTo uses. The ASSERT needs a function
      // returning void and leaves only this function, so the calling test goes on after a failed
      // connect.
      db_handle_t *handle = db.connect();
      ASSERT_NE(handle, nullptr);
      // EXPECT rather than ASSERT, so that the handle is still disconnected when the operation
      // fails.
      EXPECT_TRUE(operation(handle));
      DBDisconnect(handle);
   }
};

// Returns both parts of the schema version joined by a dot, such as "50.0", not the minor alone.
std::string Minor(const FreshDatabase &db)
{
   return db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'") + "." +
          db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
}

// The first version of each major: every undo row of the three applies on top of those of the newer majors.
TEST_P(Major50To52UpgradeTest, FixturesBuildAtTheStartOfEachMajor)
{
   // The lowest minor needs the largest number of undo rows within a major, and 50.0 needs those
   // of 51 and 52 too. Each major gets its own empty database, so a failure at 50 does not spoil
   // the build at 51.
   for (int32_t major : {50, 51, 52})
   {
      FreshDatabase db(GetParam());
      // BuildUpgradeFixture returns an empty string on success and the error text otherwise, so
      // comparing with "" prints the cause when it fails.
      EXPECT_EQ(BuildUpgradeFixture(db, UpgradeFixture{major, 0, LevelsOfOlderMajors(major), {}, ""}), "") << major;
      EXPECT_EQ(Minor(db), std::to_string(major) + ".0");
   }
}

// One start point for a whole upgrade: the version, the levels recorded for other majors, and the
// values expected once the chain has finished. The levels decide which back-ported steps still
// have work, so the same version appears with different levels and different expected results.
struct ChainCase
{
   const char *name;
   int32_t major, minor;
   // Maps a major to the level recorded for it. An empty map stands for a database created at this
   // major, which has no history of older ones.
   SchemaLevels levels;
   bool olderShape; // the shape back-ported work of majors 44 to 46 expects
   std::vector<Check> checks;
};

// These queries are shared by several tests. When the metadata row does not exist the check
// expects the text for "none" in angle brackets, which is different from a row holding null or an
// empty string.
const char *const LEVEL_44 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.44'";
const char *const LEVEL_45 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.45'";
const char *const LEVEL_46 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.46'";
const char *const LEVEL_50 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.50'";
const char *const LEVEL_51 = "SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.51'";
// Tells whether a back-ported step did its work: the template is inserted where the recorded level
// is too low and left out where the level says it was already handled. A count of 0 is therefore
// the right result for databases that came through the older major.
const char *const TEMPLATE_145 = "SELECT count(*) FROM event_cfg WHERE event_code=145";

// Each chain runs the program to 70.66 and ends with the schema of a fresh database.
TEST_P(Major50To52UpgradeTest, ChainsReachTheFreshSchema)
{
   // The pairs at one version differ in their history. At 50.0, a database that came through major
   // 46 ends at levels 29 and 5 for majors 44 and 45 and gets no template 145, while one created
   // at 50 ends at 28 and 4 and does get it. The case with only a level for major 62 shows that a
   // later major's entry counts as history too: no level for 44 or 45 appears, and the template
   // stays out.
   const ChainCase cases[] = {
       {"50.0, came through major 46", 50, 0, LevelsOfOlderMajors(50), false,
        {{LEVEL_44, "29"}, {LEVEL_45, "5"}, {LEVEL_46, "3"}, {LEVEL_50, "49"}, {LEVEL_51, "27"}, {TEMPLATE_145, "0"}}},
       {"50.0, created at 50", 50, 0, {}, true,
        {{LEVEL_44, "28"}, {LEVEL_45, "4"}, {LEVEL_46, "3"}, {LEVEL_50, "49"}, {TEMPLATE_145, "1"}}},
       {"50.0, a later major's level only", 50, 0, {{62, 47}}, false, {{LEVEL_44, "<none>"}, {LEVEL_45, "<none>"}, {TEMPLATE_145, "0"}}},
       {"50.10, came through major 46", 50, 10, LevelsOfOlderMajors(50), false, {{LEVEL_45, "5"}, {LEVEL_50, "49"}}},
       {"50.10, created at 50", 50, 10, {}, true, {{LEVEL_45, "4"}, {LEVEL_46, "3"}, {TEMPLATE_145, "1"}}},
       {"51.0, came through major 50", 51, 0, LevelsOfOlderMajors(51), false, {{LEVEL_50, "49"}, {LEVEL_51, "27"}, {TEMPLATE_145, "0"}}},
       {"51.0, created at 51", 51, 0, {}, false, {{LEVEL_50, "49"}, {LEVEL_51, "27"}, {TEMPLATE_145, "1"}}},
       {"51.9, created at 51", 51, 9, {}, false, {{LEVEL_50, "49"}, {TEMPLATE_145, "1"}}},
       {"52.0, came through major 51", 52, 0, LevelsOfOlderMajors(52), false, {{LEVEL_51, "27"}, {TEMPLATE_145, "0"}}},
       {"52.0, created at 52", 52, 0, {}, false, {{LEVEL_51, "27"}, {TEMPLATE_145, "1"}}},
       {"52.20, came through major 51", 52, 20, LevelsOfOlderMajors(52), false,
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.52'", "24"}}},
   };
   // The reference schema is built once and compared with the result of each case. ASSERT is used
   // because no comparison means anything without it.
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, c.minor, c.levels, {}, ""});
      // The fixture is reshaped after it is built and before the tool runs, so that the steps find
      // the key and the missing columns they are meant to change. The comparison with the fresh
      // schema below then proves that the key has been replaced and both columns are back.
      if (c.olderShape)
      {
         // Before majors 45 and 46: rule actions keyed, no user interface rules.
         reshape(db, [](db_handle_t *h) { return DBAddPrimaryKey(h, L"policy_action_list", L"rule_id,action_id"); });
         reshape(db, [](db_handle_t *h) { return DBDropColumn(h, L"users", L"ui_access_rules"); });
         reshape(db, [](db_handle_t *h) { return DBDropColumn(h, L"user_groups", L"ui_access_rules"); });
      }
      // Runs the whole tool from its command line, unlike runTo, which calls three dispatchers
      // directly. This way the chain also covers the steps after major 52 and the tool's own exit
      // code.
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      // Confirms that the tool saw the intended start version. Without this, a fixture built at a
      // later version could reach 70.66 and pass with its first steps untested.
      EXPECT_NE(result.output.find("Upgrading from version " + std::to_string(c.major) + "." + std::to_string(c.minor) + " to "),
                std::string::npos)
          << result.output;
      EXPECT_EQ(Minor(db), "70.66") << result.output;
      // The comparison returns a list of differences, so comparing with an empty vector prints
      // each one on failure instead of only a count.
      EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
      expectValues(db, c.checks);
   }
}

// The expected text comes from the script library's own converter. The test thus checks that the
// step converts the right columns, and a change in the converter's formatting does not break it.
std::string Converted(const char *source)
{
   char *converted = OVSLConvertToV5(source);
   // The converter hands over a buffer the caller must release with MemFree, so the text is copied
   // into the string first.
   std::string text = converted;
   MemFree(converted);
   return text;
}

// Turns text into an SQL string literal by doubling single quotes, so it's becomes 'it''s'. Seed
// values are written as SQL, which is why the rows below pass NULL bare and put quotes inside the
// strings of other text values.
std::string Quoted(const std::string &text)
{
   std::string quoted = "'";
   for (char c : text)
      quoted += (c == '\'') ? std::string("''") : std::string(1, c);
   return quoted + "'";
}

TEST_P(Major50To52UpgradeTest, StoredScriptsTakeTheCurrentSyntax)
{
   // Each source holds a construct of the old syntax: the spaced dot for concatenation, the arrow,
   // the use statement and the dot-equals assignment. None of them would come through unchanged,
   // so a skipped column shows up.
   const char *const sources[] = {"sub f() { return a . b; }", "s = x->name;", "use lib;", "a .= \"x\";"};
   // The element is not closed, so it cannot be parsed as XML. The step has to report it and leave
   // it as it is.
   const std::string unparsed = "<element><script>a . b</script>";
   FreshDatabase db(GetParam());
   // Besides scripts to convert, the rows cover null and empty scripts and five dashboard
   // elements. Elements 1 and 2 carry a script under different tags, element 3 has none, element 4
   // is broken, and element 5 has a type the step does not handle although its script is in the
   // old syntax.
   build(db, UpgradeFixture{50, 32, LevelsOfOlderMajors(50), {}, ""},
         {{"script_library", {{"script_id", "1"}, {"script_name", "'one'"}, {"script_code", Quoted(sources[0])}}},
          {"script_library", {{"script_id", "2"}, {"script_name", "'null'"}, {"script_code", "NULL"}}},
          {"script_library", {{"script_id", "3"}, {"script_name", "'empty'"}, {"script_code", "''"}}},
          {"items", {{"item_id", "4"}, {"transformation", Quoted(sources[1])}, {"instd_filter", Quoted(sources[2])}}},
          {"event_policy", {{"rule_id", "5"}, {"filter_script", Quoted(sources[3])}, {"action_script", "NULL"}}},
          {"am_attributes", {{"attr_name", "'owner'"}, {"autofill_script", Quoted(sources[1])}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "1"}, {"element_type", "30"},
                                  {"element_data", "'<element><script>s = x-&gt;name;</script><title>t</title></element>'"}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "2"}, {"element_type", "28"},
                                  {"element_data", "'<element><query>use lib;</query></element>'"}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "3"}, {"element_type", "6"},
                                  {"element_data", "'<element><title>no script</title></element>'"}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "4"}, {"element_type", "31"}, {"element_data", Quoted(unparsed)}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "5"}, {"element_type", "1"},
                                  {"element_data", "'<element><script>a . b</script></element>'"}}}});
   std::string output = runTo(db, 50, 33);
   EXPECT_NE(output.find("Failed to load XML. Ignore dashboard 1 element 4\n"), std::string::npos) << output;
   // Null stays null and empty stays empty. In element 1 the entity is decoded before conversion,
   // so x-&gt;name becomes x.name. Element 3 comes back indented, since a parsed element is
   // written again even without a script, while elements 4 and 5 keep their exact text. The minor
   // of 33 shows that the broken element did not stop the step.
   expectValues(db, {{"SELECT script_code FROM script_library WHERE script_id=1", Converted(sources[0])},
                     {"SELECT script_code FROM script_library WHERE script_id=2", "<null>"},
                     {"SELECT script_code FROM script_library WHERE script_id=3", ""},
                     {"SELECT transformation FROM items WHERE item_id=4", Converted(sources[1])},
                     {"SELECT instd_filter FROM items WHERE item_id=4", Converted(sources[2])},
                     {"SELECT filter_script FROM event_policy WHERE rule_id=5", Converted(sources[3])},
                     {"SELECT autofill_script FROM am_attributes WHERE attr_name='owner'", Converted(sources[1])},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=1",
                      "<element>\n\t<script>s = x.name;</script>\n\t<title>t</title>\n</element>\n"},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=2", "<element>\n\t<query>import lib;</query>\n</element>\n"},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=3", "<element>\n\t<title>no script</title>\n</element>\n"},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=4", unparsed},
                     {"SELECT element_data FROM dashboard_elements WHERE element_id=5", "<element><script>a . b</script></element>"},
                     {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "33"}});
}

// A code in 4000 to 4011 that thresholds or traps use moves past the largest
// code, with every reference; one that only rules use, or nothing, goes.
TEST_P(Major50To52UpgradeTest, ReservedEventCodesAreVacated)
{
   FreshDatabase db(GetParam());
   std::vector<Seed> seeds;
   // The largest code is 4020, just outside the reserved range, so moved codes start at 4021. Code
   // 500 lies below the range, and both must stay as they are.
   for (int code : {500, 4000, 4001, 4002, 4005, 4020})
      seeds.push_back({"event_cfg", {{"event_code", std::to_string(code)}, {"event_name", "'E" + std::to_string(code) + "'"}}});
   // Code 4000 is used by a threshold and by a rule, 4005 by a trap and by a rule, 4001 by a rule
   // alone, and 4002 by nothing. Threshold 2 rearms on 501, which has no template, to show that
   // codes outside the range are left alone even then.
   seeds.insert(seeds.end(), {{"thresholds", {{"threshold_id", "1"}, {"event_code", "4000"}, {"rearm_event_code", "4000"}}},
                              {"thresholds", {{"threshold_id", "2"}, {"event_code", "500"}, {"rearm_event_code", "501"}}},
                              {"snmp_trap_cfg", {{"trap_id", "1"}, {"event_code", "4005"}}},
                              {"policy_event_list", {{"rule_id", "1"}, {"event_code", "4000"}}},
                              {"policy_event_list", {{"rule_id", "2"}, {"event_code", "4001"}}},
                              {"policy_event_list", {{"rule_id", "3"}, {"event_code", "4005"}}}});
   build(db, UpgradeFixture{50, 33, LevelsOfOlderMajors(50), {}, ""}, seeds);
   runTo(db, 50, 34);
   // Codes move in ascending order: 4000 becomes 4021 and 4005 becomes 4022, in both threshold
   // columns, the trap and the rules. 4001 goes together with its rule entry, and 4002 goes too.
   // Of the six templates that leaves four: 500, 4020, 4021 and 4022.
   expectValues(db, {{"SELECT count(*) FROM event_cfg WHERE event_code>=4000 AND event_code<=4011", "0"},
                     {"SELECT event_name FROM event_cfg WHERE event_code=4021", "E4000"},
                     {"SELECT event_name FROM event_cfg WHERE event_code=4022", "E4005"},
                     {"SELECT event_name FROM event_cfg WHERE event_code=4020", "E4020"},
                     {"SELECT event_code FROM thresholds WHERE threshold_id=1", "4021"},
                     {"SELECT rearm_event_code FROM thresholds WHERE threshold_id=1", "4021"},
                     {"SELECT rearm_event_code FROM thresholds WHERE threshold_id=2", "501"},
                     {"SELECT event_code FROM snmp_trap_cfg WHERE trap_id=1", "4022"},
                     {"SELECT event_code FROM policy_event_list WHERE rule_id=1", "4021"},
                     {"SELECT count(*) FROM policy_event_list WHERE rule_id=2", "0"},
                     {"SELECT event_code FROM policy_event_list WHERE rule_id=3", "4022"},
                     {"SELECT count(*) FROM event_cfg", "4"}});
}

// The result already includes the SQL quotes and can be used as a seed value directly. It takes
// only integers, so nothing in it needs escaping.
std::string MapElement(int type, int x, int y, int width, int height)
{
   return "'<element><type>" + std::to_string(type) + "</type><posX>" + std::to_string(x) + "</posX><posY>" + std::to_string(y) +
          "</posY><width>" + std::to_string(width) + "</width><height>" + std::to_string(height) + "</height></element>'";
}

TEST_P(Major50To52UpgradeTest, MapsGetTheSizeOfTheirElements)
{
   FreshDatabase db(GetParam());
   // Map 1 has elements without a size of their own, map 2 a sized element that reaches beyond the
   // default, and map 3 a sized element that fits within it. The broken element of map 3 names
   // position 5000, so reading any part of it would give the map a width. Map 4 has no elements.
   build(db, UpgradeFixture{50, 6, LevelsOfOlderMajors(50), {}, ""},
         {{"network_maps", {{"id", "1"}}},
          {"network_maps", {{"id", "2"}}},
          {"network_maps", {{"id", "3"}}},
          {"network_maps", {{"id", "4"}}},
          {"network_map_elements", {{"map_id", "1"}, {"element_id", "1"}, {"element_data", MapElement(1, 1280, 10, 0, 0)}}},
          {"network_map_elements", {{"map_id", "1"}, {"element_id", "2"}, {"element_data", MapElement(1, 100, 100, 0, 0)}}},
          {"network_map_elements", {{"map_id", "2"}, {"element_id", "1"}, {"element_data", MapElement(2, 1000, 700, 400, 300)}}},
          {"network_map_elements", {{"map_id", "3"}, {"element_id", "1"}, {"element_data", MapElement(2, 10, 10, 1000, 600)}}},
          {"network_map_elements", {{"map_id", "3"}, {"element_id", "2"}, {"element_data", "'<element><posX>5000'"}}},
          {"network_map_elements", {{"map_id", "3"}, {"element_id", "3"}, {"element_data", "NULL"}}}});
   runTo(db, 50, 7);
   // Map 1 is 1280 + 50 = 1330 wide, as its elements store no width; its lowest element is at 100,
   // so the height of 850 does not come from the elements. Map 2 ends at 1000 + 400 = 1400 and 700
   // + 300 = 1000. Map 3 needs only 1010 by 610, which is below the default width of 1300, and
   // keeps 0 in both columns, as does the empty map 4 in its width.
   expectValues(db, {{"SELECT width FROM network_maps WHERE id=1", "1330"},
                     {"SELECT height FROM network_maps WHERE id=1", "850"},
                     {"SELECT width FROM network_maps WHERE id=2", "1400"},
                     {"SELECT height FROM network_maps WHERE id=2", "1000"},
                     {"SELECT width FROM network_maps WHERE id=3", "0"},
                     {"SELECT height FROM network_maps WHERE id=3", "0"},
                     {"SELECT width FROM network_maps WHERE id=4", "0"},
                     {"SELECT var_value FROM config WHERE var_name='Objects.NetworkMaps.DefaultWidth'", "1300"}});
}

TEST_P(Major50To52UpgradeTest, MapAndDashboardXmlBecomesJson)
{
   // One numeric and one text value, because the JSON has to hold 5 as a number and x as a string.
   const std::string xml = "'<config><color>5</color><name>x</name></config>'";
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{52, 6, LevelsOfOlderMajors(52), {}, ""},
         {{"network_map_links", {{"map_id", "1"}, {"link_id", "1"}, {"element_data", xml}}},
          {"network_map_links", {{"map_id", "1"}, {"link_id", "2"}, {"element_data", "'not xml'"}}},
          {"network_map_elements", {{"map_id", "1"}, {"element_id", "1"}, {"element_data", xml}}},
          {"dashboard_elements", {{"dashboard_id", "1"}, {"element_id", "1"}, {"element_data", xml}, {"layout_data", xml}}}});
   runTo(db, 52, 7);
   const char *json = "{\"color\":5,\"name\":\"x\"}";
   // Only the map tables are converted at this point: layout_data must still be the XML, compared
   // here without the SQL quotes around the seed. Text that is not XML is kept as it was instead
   // of being emptied.
   expectValues(db, {{"SELECT element_data FROM network_map_links WHERE link_id=1", json},
                     {"SELECT element_data FROM network_map_links WHERE link_id=2", "not xml"},
                     {"SELECT element_data FROM network_map_elements WHERE element_id=1", json},
                     {"SELECT layout_data FROM dashboard_elements WHERE element_id=1", xml.substr(1, xml.size() - 2)}});
   // Continues on the same database up to 52.14, by which both dashboard columns have been
   // converted.
   runTo(db, 52, 14);
   expectValues(db, {{"SELECT element_data FROM dashboard_elements WHERE element_id=1", json},
                     {"SELECT layout_data FROM dashboard_elements WHERE element_id=1", json}});
}

TEST_P(Major50To52UpgradeTest, AnonymousAccountFollowsTheLargestUserId)
{
   struct Case
   {
      const char *name;
      std::vector<Seed> seeds;
      const char *id;
   };
   // The larger id is inserted first, so taking the last row instead of the maximum would give 4
   // and not 8. Without users the account gets id 1.
   const Case cases[] = {{"users present", {{"users", {{"id", "7"}, {"name", "'admin'"}}}, {"users", {{"id", "3"}, {"name", "'b'"}}}}, "8"},
                         {"no users", {}, "1"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{50, 18, LevelsOfOlderMajors(50), {}, ""}, c.seeds);
      runTo(db, 50, 19);
      std::string id = c.id;
      // The guid differs between runs, so only its length is checked; 36 is the length of a UUID
      // written with hyphens.
      expectValues(db, {{"SELECT id FROM users WHERE name='anonymous'", id},
                        {"SELECT password FROM users WHERE id=" + id, "$$"},
                        {"SELECT flags FROM users WHERE id=" + id, "1104"},
                        {"SELECT system_access FROM users WHERE id=" + id, "0"},
                        {"SELECT description FROM users WHERE id=" + id, "Anonymous account"},
                        {"SELECT grace_logins FROM users WHERE id=" + id, "5"},
                        {"SELECT count(*) FROM users WHERE id=" + id + " AND length(guid)=36", "1"},
                        {"SELECT count(*) FROM auth_tokens", "0"}});
   }
}

// PostgreSQL numbers by (rule_id, action_id), SQLite by rowid; the
// PostgreSQL marker of the step goes again at 52.24 without a successor.
TEST_P(Major50To52UpgradeTest, RuleActionsAreNumbered)
{
   FreshDatabase db(GetParam());
   // The rows are inserted in the reverse of key order, so that numbering by key and numbering by
   // rowid give different results and each engine's order is visible.
   build(db, UpgradeFixture{52, 20, LevelsOfOlderMajors(52), {}, ""},
         {{"policy_action_list", {{"rule_id", "2"}, {"action_id", "1"}}},
          {"policy_action_list", {{"rule_id", "1"}, {"action_id", "2"}}},
          {"policy_action_list", {{"rule_id", "1"}, {"action_id", "1"}}}});
   runTo(db, 52, 21);
   // Listed in the order the rows were inserted. By key, (1,1) is 1, (1,2) is 2 and (2,1) is 3,
   // which reads 3,2,1 here; by rowid it reads 1,2,3.
   const char *numbers = postgres() ? "3,2,1" : "1,2,3";
   std::string actual;
   for (const char *row : {"rule_id=2 AND action_id=1", "rule_id=1 AND action_id=2", "rule_id=1 AND action_id=1"})
      actual += (actual.empty() ? "" : ",") + db.queryValue(std::string("SELECT record_id FROM policy_action_list WHERE ") + row);
   EXPECT_EQ(actual, numbers);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='PostgreSQL.SkipPrimaryKeyUpdate'", postgres() ? "1" : "<none>"}});
   // Record 2 belongs to rule 1 under both numberings, so this row repeats an existing pair of
   // record_id and rule_id on either engine, and the insert has to fail. The action id 9 is new,
   // so a key on rule and action would have let it in.
   EXPECT_FALSE(db.exec("INSERT INTO policy_action_list (rule_id,action_id,record_id,active) VALUES (1,9,2,'1')")) << "keyed by record_id,rule_id";
   runTo(db, 53, 0);
   expectValues(db, {{"SELECT count(*) FROM metadata WHERE var_name LIKE 'PostgreSQL.%'", "0"}});
}

// The counterpart of the previous test. Starting at 52.23 skips the numbering step and thus its
// marker, and on PostgreSQL the later step then records that the data tables have their primary
// key. SQLite gets no such row.
TEST_P(Major50To52UpgradeTest, PrimaryKeyMarkerWithoutTheNumberingStep)
{
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{52, 23, LevelsOfOlderMajors(52), {}, ""});
   runTo(db, 53, 0);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='PostgreSQL.DataTablesHavePK'", postgres() ? "1" : "<none>"}});
}

// The last style element keeps its whole value, also where it has several characters.
TEST_P(Major50To52UpgradeTest, RepeatedLinkStylesCollapse)
{
   struct Case
   {
      const char *stored, *collapsed;
   };
   // The second case has a last value of two characters, the third has three elements with other
   // text around them, and the fourth has a single element that must stay unchanged.
   const Case cases[] = {
       {"<link><style>0</style>   <style>1</style></link>", "<link><style>1</style></link>"},
       {"<link><style>1</style>   <style>10</style></link>", "<link><style>10</style></link>"},
       {"a<style>1</style>   <style>2</style>   <style>3</style>b", "a<style>3</style>b"},
       {"<link><style>5</style></link>", "<link><style>5</style></link>"},
   };
   // The same conversion exists in both majors, as 50.44 to 50.45 and 51.9 to 51.10. The fixtures
   // record no levels, so the step in major 51 has work to do as well.
   const std::pair<int32_t, int32_t> steps[] = {{50, 44}, {51, 9}};
   for (const auto &[major, minor] : steps)
   {
      SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
      std::vector<Seed> seeds;
      // Link ids start at 1, so case i is stored as link i + 1, and the loop after the run reads
      // them back the same way.
      for (size_t i = 0; i < std::size(cases); i++)
         seeds.push_back({"network_map_links", {{"map_id", "1"}, {"link_id", std::to_string(i + 1)}, {"element_data", Quoted(cases[i].stored)}}});
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{major, minor, {}, {}, ""}, seeds);
      runTo(db, major, minor + 1);
      for (size_t i = 0; i < std::size(cases); i++)
         EXPECT_EQ(db.queryValue("SELECT element_data FROM network_map_links WHERE link_id=" + std::to_string(i + 1)), cases[i].collapsed);
   }
}

TEST_P(Major50To52UpgradeTest, CapabilitiesKeepBit31)
{
   FreshDatabase db(GetParam());
   // As a signed 32-bit number, -2147483647 has bits 31 and 0 set. Read as unsigned that is
   // 2147483648 + 1 = 2147483649, the value expected after the column is widened; plain widening
   // would keep the minus sign. The value 5 has bit 31 clear and stays the same.
   build(db, UpgradeFixture{51, 5, LevelsOfOlderMajors(51), {}, ""},
         {{"nodes", {{"id", "10"}, {"capabilities", "-2147483647"}}}, {"nodes", {{"id", "11"}, {"capabilities", "5"}}}});
   runTo(db, 51, 6);
   expectValues(db, {{"SELECT capabilities FROM nodes WHERE id=10", "2147483649"},
                     {"SELECT capabilities FROM nodes WHERE id=11", "5"},
                     {"SELECT vnc_port FROM nodes WHERE id=10", "0"}});
}

TEST_P(Major50To52UpgradeTest, Bit20IsAddedOnlyWhereClear)
{
   FreshDatabase db(GetParam());
   // Bit 20 is 1048576. The first row goes from 1 to 1048577; the second has the bit already, and
   // adding it again would give 2097153. The row of user 5 shows that other entries on the same
   // object are not touched.
   build(db, UpgradeFixture{50, 12, {}, {}, ""},
         {{"acl", {{"object_id", "1"}, {"user_id", "1073741825"}, {"access_rights", "1"}}},
          {"acl", {{"object_id", "2"}, {"user_id", "1073741825"}, {"access_rights", "1048577"}}},
          {"acl", {{"object_id", "1"}, {"user_id", "5"}, {"access_rights", "1"}}}});
   runTo(db, 50, 13);
   expectValues(db, {{"SELECT access_rights FROM acl WHERE object_id=1 AND user_id=1073741825", "1048577"},
                     {"SELECT access_rights FROM acl WHERE object_id=2 AND user_id=1073741825", "1048577"},
                     {"SELECT access_rights FROM acl WHERE user_id=5", "1"},
                     {LEVEL_45, "1"}});
}

TEST_P(Major50To52UpgradeTest, DowntimeRulesFollowTheNextFreeRuleId)
{
   struct Case
   {
      const char *name;
      std::vector<Seed> seeds;
      const char *threadHangId, *startId, *endId;
   };
   // New rules are numbered from the largest existing id. With 4 as the largest and no thread-hang
   // rule, the three rules get 5, 6 and 7. Where that rule exists under its guid, it keeps id 9
   // and only the two downtime rules are added, as 10 and 11.
   const Case cases[] = {
       {"thread-hang rule missing", {{"event_policy", {{"rule_id", "4"}, {"rule_guid", "'a7f4b3c2-0000-4000-8000-000000000001'"}}}}, "5", "6", "7"},
       {"thread-hang rule present",
        {{"event_policy", {{"rule_id", "9"}, {"rule_guid", "'b76f142a-6932-499e-aa6e-ac16cf8effb1'"}, {"comments", "'kept'"}}}},
        "9",
        "10",
        "11"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{51, 19, LevelsOfOlderMajors(51), {}, ""}, c.seeds);
      runTo(db, 51, 20);
      std::string threadHang = c.threadHangId, start = c.startId, end = c.endId;
      // Rules are looked up by guid, since the ids depend on what was there before. The start rule
      // must list both events 28 and 68, and the end rule only needs event 29 for the query to
      // match.
      expectValues(db, {{"SELECT rule_id FROM event_policy WHERE rule_guid='b76f142a-6932-499e-aa6e-ac16cf8effb1'", threadHang},
                        {"SELECT rule_id FROM event_policy WHERE rule_guid='202d5b85-48fc-4b6e-9da9-53a6eb9a341d'", start},
                        {"SELECT rule_id FROM event_policy WHERE rule_guid='256c2abd-3e14-4e02-9606-7c78c77e1a78'", end},
                        {"SELECT downtime_tag FROM event_policy WHERE rule_id=" + start, "NODE_DOWN"},
                        {"SELECT alarm_message FROM event_policy WHERE rule_id=" + end, "%m"},
                        {"SELECT count(*) FROM policy_event_list WHERE rule_id=" + start + " AND event_code IN (28,68)", "2"},
                        {"SELECT event_code FROM policy_event_list WHERE rule_id=" + end, "29"}});
   }
   // Runs the second case once more for checks that make sense only there: the existing rule 9
   // keeps its comment and gets no event entries, so the step has not written over it.
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{51, 19, LevelsOfOlderMajors(51), {}, ""}, cases[1].seeds);
   runTo(db, 51, 20);
   expectValues(db, {{"SELECT comments FROM event_policy WHERE rule_id=9", "kept"},
                     {"SELECT count(*) FROM policy_event_list WHERE rule_id=9", "0"}});
}

// The back-ported steps of majors 51 and 52 work only below the level recorded for the older major.
TEST_P(Major50To52UpgradeTest, BackPortsFollowTheOlderMajorsLevel)
{
   struct Case
   {
      const char *name;
      int32_t major;
      SchemaLevels levels;
      std::vector<Check> checks;
   };
   const char *const bindByAddress = "SELECT count(*) FROM config WHERE var_name='AgentTunnels.BindByIPAddress'";
   const char *const inactivity = "SELECT count(*) FROM config WHERE var_name='Client.InactivityTimeout'";
   const char *const minVersion = "SELECT description FROM config WHERE var_name='Client.MinVersion'";
   // The two descriptions of Client.MinVersion differ only in the final period, which tells the
   // row written on the way from major 50 from the one written on the way from major 51. At level
   // 45 some work is left and the level rises to 49; at 49 nothing is added and the level stays.
   // Major 51 behaves alike with levels 21 and 27.
   const Case cases[] = {
       {"major 50 left at level 45", 51, {{50, 45}}, {{bindByAddress, "0"}, {inactivity, "1"}, {minVersion, "Minimal client version allowed for connection to this server"}, {TEMPLATE_145, "1"}, {LEVEL_50, "49"}}},
       {"major 50 left at level 49", 51, {{50, 49}}, {{bindByAddress, "0"}, {inactivity, "0"}, {TEMPLATE_145, "0"}, {LEVEL_50, "49"}}},
       {"major 51 left at level 21", 52, {{51, 21}}, {{minVersion, "Minimal client version allowed for connection to this server."}, {TEMPLATE_145, "1"}, {LEVEL_51, "27"}}},
       {"major 51 left at level 27", 52, {{51, 27}}, {{minVersion, "<none>"}, {TEMPLATE_145, "0"}, {LEVEL_51, "27"}}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, 0, c.levels, {}, ""});
      // Runs to the end of major 52, so a fixture at 51 passes through the steps of both majors
      // before its values are checked.
      runTo(db, 53, 0);
      EXPECT_EQ(Minor(db), "53.0");
      expectValues(db, c.checks);
   }
}

// A template's own items, a shared list with the note before it, a shared list with items after it, and the items of another code.
TEST_P(Major50To52UpgradeTest, TemplateDescriptionsNameEveryParameter)
{
   std::vector<Seed> seeds;
   // All templates start with the same old description, so a text that was not replaced is easy to
   // see. Code 500 is not one of those the step rewrites and has to keep it.
   for (int code : {4, 6, 7, 92, 500})
      seeds.push_back({"event_cfg", {{"event_code", std::to_string(code)}, {"event_name", "'E" + std::to_string(code) + "'"}, {"description", "'old'"}}});
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{50, 0, LevelsOfOlderMajors(50), {}, ""}, seeds);
   runTo(db, 50, 1);
   // Whole texts are compared, including the CR LF line ends and the numbering. Codes 6 and 7 have
   // the same parameter under different first sentences, code 4 has its note before the list, and
   // for code 92 the item after the shared eight must continue as number 9.
   expectValues(
       db,
       {{"SELECT description FROM event_cfg WHERE event_code=6",
         "Generated when node status changed to normal.\r\nParameters:\r\n   1) previousNodeStatus - Previous node status"},
        {"SELECT description FROM event_cfg WHERE event_code=7",
         "Generated when node status changed to \"Warning\".\r\nParameters:\r\n   1) previousNodeStatus - Previous node status"},
        {"SELECT description FROM event_cfg WHERE event_code=4",
         "Generated when interface goes up.\r\nPlease note that source of event is node, not an interface itself.\r\nParameters:\r\n"
         "   1) interfaceObjectId - Interface object ID\r\n   2) interfaceName - Interface name\r\n   3) interfaceIpAddress - Interface IP "
         "address\r\n   4) interfaceNetMask - Interface netmask\r\n   5) interfaceIndex - Interface index"},
        {"SELECT description FROM event_cfg WHERE event_code=92",
         "Generated when unbound agent tunnel is not bound or closed for more than configured threshold.\r\nParameters:\r\n"
         "   1) tunnelId - Tunnel ID\r\n   2) ipAddress - Remote system IP address\r\n   3) systemName - Remote system name\r\n"
         "   4) hostName - Remote system FQDN\r\n   5) platformName - Remote system platform\r\n   6) systemInfo - Remote system "
         "information\r\n   7) agentVersion - Agent version\r\n   8) agentId - Agent ID\r\n   9) idleTimeout - Configured idle timeout"},
        {"SELECT description FROM event_cfg WHERE event_code=500", "old"}});
}

// Runs each test above once per engine, with EngineName supplying the suffix of the test name.
// Where the engines differ, the tests choose the expected value through postgres().
INSTANTIATE_TEST_SUITE_P(Engines, Major50To52UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace majors_50_to_52
