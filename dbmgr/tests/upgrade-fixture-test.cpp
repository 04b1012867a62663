// Upgrade fixtures: a database built at an older version and upgraded by
// the program matches a fresh schema, with each variant of level rows, and
// an undo row that cannot apply stops the build, named, and leaves nothing.
#include "upgrade-fixture.h"
#include <dbmgr.h>
#include <algorithm>

namespace
{
// Runs the fixture builder on real databases and judges the result by the schema comparison, the
// metadata rows or the returned failure text. The first test takes the tree's undo rows and sends
// the built database through the tool's upgrade; the others write undo rows of their own to a
// temporary folder and look at what the build alone makes of them. The builder returns an empty
// string on success, so a mismatch with "" prints the reason. The parameter is the engine.
class UpgradeFixtureTest : public testing::TestWithParam<Engine>
{
};

struct LevelVariant
{
   const char *name;
   SchemaLevels levels;
};

TEST_P(UpgradeFixtureTest, UpgradedFixtureEqualsFreshSchema)
{
   // One fresh schema serves every variant, since the comparison only reads it; each variant needs
   // an empty database of its own, as the upgrade changes it.
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   const LevelVariant variants[] = {
       {"created at 70", {}},
       {"came through the older majors", LevelsOfOlderMajors(70)},
       {"one level of a later major only", {{62, 47}}},
   };
   for (const LevelVariant &variant : variants)
   {
      SCOPED_TRACE(variant.name);
      FreshDatabase upgraded(GetParam());
      // The seed statement runs after the undo rows and the bookkeeping rows, so it must use the
      // column names of 70.61.
      ASSERT_EQ(BuildUpgradeFixture(upgraded, UpgradeFixture{70, 61, variant.levels, {"INSERT INTO zones (id,zone_guid) VALUES (5,5)"}, ""}),
                "");
      EXPECT_EQ(upgraded.queryValue("SELECT zone_guid FROM zones WHERE id=5"), "5");
      EXPECT_EQ(upgraded.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "61");
      EXPECT_EQ(upgraded.queryValue("SELECT var_value FROM metadata WHERE var_name='PendingOnlineUpgrades'"), "");
      // The builder deletes the level rows and inserts one per map entry, which gives 0, 25 and 1
      // for the three variants.
      EXPECT_EQ(upgraded.queryValue("SELECT count(*) FROM metadata WHERE var_name LIKE 'SchemaVersionLevel.%'"),
                std::to_string(variant.levels.size()));

      ToolResult result = RunTool({"-c", upgraded.config(), "upgrade"});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      // The first step must start at the fixture's own version, so a fixture whose version rows
      // were not taken back fails here.
      EXPECT_NE(result.output.find("Upgrading from version 70.61 to 70.62\n"), std::string::npos) << result.output;
      // The newest step starts at 70.65, so a complete run ends at 66.
      EXPECT_EQ(upgraded.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
      EXPECT_EQ(CompareWithFreshSchema(upgraded, fresh), std::vector<std::string>{});
   }
}

TEST_P(UpgradeFixtureTest, UndoRowThatCannotApplyStopsTheBuild)
{
   struct Case
   {
      const char *row, *reason;
   };
   // The last row passes the filter for a 70.61 fixture but lies past the newest step start,
   // 70.65, so it is refused before any stage runs.
   const Case cases[] = {
       {"70.61 drop-column nodes no_such_column", ": no column nodes.no_such_column"},
       {"70.61 rename-column nodes no_such_column other", ": no column nodes.no_such_column"},
       {"70.61 set-not-null no_such_table id", ": no column no_such_table.id"},
       {"70.61 drop-table no_such_table", ": failed"},
       {"70.61 drop-column nodes id;", ": not a name: id;"},
       {"70.61 widen-column nodes id", ": unknown operation"},
       {"70.66 drop-column nodes id", ": no step starts at this version"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.row);
      std::string folder = MakeTempFolder();
      WriteTextFile(folder + "/major-70.txt", std::string("# a note\n\n") + c.row + "   # the row's note\n");
      FreshDatabase db(GetParam());
      std::string failure = BuildUpgradeFixture(db, UpgradeFixture{70, 61, {}, {}, folder});
      EXPECT_EQ(failure, std::string("major-70.txt:3: ") + c.row + "   # the row's note" + c.reason);
      // Each stage commits on its own, so rolling back the failed one would still leave the
      // schema-only tables; the builder has to empty the database.
      EXPECT_EQ(db.tableCount(), 0) << "a failed build leaves nothing half built";
   }
}

TEST_P(UpgradeFixtureTest, UndoRowsTakeTheSchemaBack)
{
   std::string folder = MakeTempFolder();
   // The rows stand oldest step first, but run newest first: zone_uin exists for the 70.50 row
   // only because the 70.61 rename ran before it. Within a step the file's order holds, so
   // old_flags is there when its index is created.
   WriteTextFile(folder + "/major-70.txt",
                 "70.50 add-column nodes old_flags integer not-null  # type the step reads\n"
                 "70.50 create-index nodes idx_nodes_old_flags old_flags\n"
                 "70.50 resize-column nodes primary_name 63 null\n"
                 "70.50 drop-not-null nodes primary_ip\n"
                 "70.50 drop-not-null zones zone_uin  # the name before 70.61's row renamed it back\n"
                 "70.61 rename-column zones zone_guid zone_uin\n"
                 "70.61 drop-primary-key zones\n"
                 "70.61 create-table legacy_items (id integer not null, name $SQL:TXT4K null, PRIMARY KEY(id))\n");
   FreshDatabase at61(GetParam()), at50(GetParam()), fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   // Rows below the fixture's version are left out: this build runs the three 70.61 rows, the next
   // one all eight.
   ASSERT_EQ(BuildUpgradeFixture(at61, UpgradeFixture{70, 61, {}, {}, folder}), "");
   ASSERT_EQ(BuildUpgradeFixture(at50, UpgradeFixture{70, 50, {}, {}, folder}), "");
   std::vector<std::string> at61Differences = {
       "column zones.zone_guid is missing",
       "column zones.zone_uin is extra",
       "primary key of zones is (), expected (id)",
       "table legacy_items is extra",
   };
   EXPECT_EQ(CompareWithFreshSchema(at61, fresh), at61Differences);
   std::vector<std::string> at50Differences = at61Differences;
   // The lists are compared in order, so the nodes columns go before those of zones. The lost
   // not-null of zone_uin adds no entry, as that column is already reported as extra.
   at50Differences.insert(at50Differences.begin(), {"column nodes.primary_ip is varchar(48) null, expected varchar(48) not null",
                                                    "column nodes.primary_name is varchar(63) null, expected varchar(255) null",
                                                    "column nodes.old_flags is extra"});
   at50Differences.push_back("index idx_nodes_old_flags is extra");
   EXPECT_EQ(CompareWithFreshSchema(at50, fresh), at50Differences);
   EXPECT_EQ(at50.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "50");
}

TEST_P(UpgradeFixtureTest, ConditionedUndoRowsFollowTheLevelsAtTheirStep)
{
   std::string folder = MakeTempFolder();
   // Both conditions around a comma must hold, and a level not recorded counts as below its limit.
   WriteTextFile(folder + "/major-30.txt",
                 "30.10 when 22<3 drop-column zones zone_guid\n"
                 "30.10 when 21<5,22<4 add-column nodes older_flags integer null\n"
                 "30.10 when 22>=12 add-column nodes newer_flags integer null\n");
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   const std::string guidMissing = "column zones.zone_guid is missing", olderFlags = "column nodes.older_flags is extra",
                     newerFlags = "column nodes.newer_flags is extra";
   struct Case
   {
      const char *name;
      int32_t major, minor;
      SchemaLevels levels;
      std::vector<std::string> differences;
   };
   // Conditions are checked against the levels held on reaching major 30, not those at the start:
   // a build at 22.5 arrives with 22 at 59, so 22>=12 holds and the two other rows are skipped.
   const Case cases[] = {
       {"no level recorded", 30, 0, {}, {guidMissing, olderFlags}},
       {"levels below every condition", 30, 0, {{21, 1}, {22, 0}}, {guidMissing, olderFlags}},
       {"came through major 22", 30, 0, {{22, 59}}, {newerFlags}},
       {"a level of 22 alone makes that of 21 count as reached", 30, 0, {{22, 3}}, {}},
       {"built in major 22: it leaves 22 at its last minor", 22, 5, {}, {newerFlags}},
       {"built in major 21: it leaves 21 at 5 and has no level of 22", 21, 2, {}, {guidMissing}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      ASSERT_EQ(BuildUpgradeFixture(db, UpgradeFixture{c.major, c.minor, c.levels, {}, folder}), "");
      std::vector<std::string> differences = CompareWithFreshSchema(db, fresh), expected = c.differences;
      // Cases list differences in the order of the undo rows, the comparison in its own, so both
      // are sorted first.
      std::sort(differences.begin(), differences.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(differences, expected);
   }
}

TEST_P(UpgradeFixtureTest, MalformedConditionIsNoUndoRow)
{
   // A level that is no number, a missing condition and a bare equals sign: each must fail the
   // build with the row quoted, not be skipped as a condition that does not hold.
   for (const char *row : {"30.10 when 22<x drop-column nodes id", "30.10 when drop-column nodes id", "30.10 when 22=3 drop-column nodes id"})
   {
      SCOPED_TRACE(row);
      std::string folder = MakeTempFolder();
      WriteTextFile(folder + "/major-30.txt", std::string(row) + "\n");
      FreshDatabase db(GetParam());
      EXPECT_EQ(BuildUpgradeFixture(db, UpgradeFixture{30, 0, {}, {}, folder}), std::string("major-30.txt:1: ") + row + ": not an undo row");
   }
}

// Every test above runs once per engine, with EngineName supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, UpgradeFixtureTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
