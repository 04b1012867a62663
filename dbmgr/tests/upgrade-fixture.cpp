// The stages of an upgrade fixture (schema-only script, then the undo rows
// of each major, newest first, each stage kept as a snapshot for the
// fixtures that pass it; then the bookkeeping rows and the test's rows) and
// the comparison of an upgraded schema with a fresh one, which allows
// nothing but the tables the upgrade keeps.
#include "upgrade-fixture.h"
#include "fixture-snapshots.h"
#include "undo-rows.h"
#include <db-test-backend.h>
#include <ovdbmgr.h>
#include <ovunicode.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
// The newest step start there is: the step to the version this tool is built for.
const int32_t NEWEST_STEP_MAJOR = 70;
const int32_t NEWEST_STEP_MINOR = 65;

// Each major's last minor, the one its level records once the database has left it.
const std::pair<int32_t, int32_t> s_lastMinors[] = {
    {22, 59}, {30, 102}, {31, 10}, {32, 12}, {33, 12}, {34, 16}, {35, 17}, {36, 17}, {37, 6},  {38, 17}, {39, 17}, {40, 103}, {41, 20},
    {42, 20}, {43, 9},   {44, 29}, {45, 5},  {46, 3},  {50, 49}, {51, 27}, {52, 24}, {53, 11}, {60, 38}, {61, 37}, {62, 47},
};

// Major 21 leads to 30.0 past major 22, so it is no older major of the others.
const int32_t MAJOR_21_LAST_MINOR = 5;

// The levels a database built at the fixture's version holds once the
// upgrade reaches the given major: its own, and the last minor of each major
// it leaves on the way.
SchemaLevels LevelsOnReaching(const UpgradeFixture &fixture, int32_t major)
{
   SchemaLevels levels = fixture.levels;
   if (fixture.major == 21 && major > 21)
      levels[21] = MAJOR_21_LAST_MINOR;
   for (const auto &[left, lastMinor] : s_lastMinors)
   {
      bool onTheWay = (left >= fixture.major) && (left < major) && !((fixture.major == 21) && (left == 22));
      if (onTheWay)
         levels[left] = lastMinor;
   }
   return levels;
}

// What an upgraded database may hold beyond a fresh one: tables the upgrade
// keeps with their rows though a new database has none, with their indexes.
const std::vector<KnownShapeDifference> s_keptTables = {
    {"table", "vnc_credentials", "51.5 -> 51.6 creates it and no later step drops it; the credentials stay where the operator put them"},
};

const char *const s_secondsDataTableTemplates[] = {
    "INSERT INTO metadata (var_name,var_value) VALUES ('IDataTableCreationCommand','CREATE TABLE idata_%d (item_id integer not null,"
    "idata_timestamp integer not null,idata_value varchar(255) null,raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))')",
    "INSERT INTO metadata (var_name,var_value) VALUES ('TDataTableCreationCommand_0','CREATE TABLE tdata_%d (item_id integer not null,"
    "tdata_timestamp integer not null,tdata_value text null, PRIMARY KEY(item_id,tdata_timestamp))')",
    "INSERT INTO metadata (var_name,var_value) VALUES ('IDataIndexCreationCommand_0','CREATE INDEX idx_idata_%d_timestamp_id ON "
    "idata_%d(idata_timestamp,item_id)')",
    "INSERT INTO metadata (var_name,var_value) VALUES ('TDataIndexCreationCommand_0','CREATE INDEX idx_tdata_%d_timestamp_id ON "
    "tdata_%d(tdata_timestamp,item_id)')",
};

bool IsAtOrAfter(const UndoRow &row, int32_t major, int32_t minor)
{
   return (row.major > major) || ((row.major == major) && (row.minor >= minor));
}

// Majors 21 and 22 both lead to 30.0: a database of major 21 never passed through major 22.
bool LiesOnTheWayUp(const UndoRow &row, int32_t major, int32_t minor)
{
   return IsAtOrAfter(row, major, minor) && !((major == 21) && (row.major == 22));
}

std::string RunStatements(db_handle_t *db, const std::vector<std::string> &statements, const char *stage)
{
   for (const std::string &statement : statements)
   {
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      if (!DBQueryEx(db, Wide(statement).c_str(), error))
         return std::string(stage) + ": " + statement + ": " + Narrow(error);
   }
   return "";
}

using StageRun = std::function<std::string(db_handle_t *)>;

// A stage of a fixture's building: what it does, as the key of its snapshot
// reads it, and the run that does it.
struct BuildStage
{
   std::string content;
   StageRun run;
};

std::string SchemaOnlyStage(const FreshDatabase &target, BuildStage *stage)
{
   const char *folder = getenv("OVDBMGR_SCHEMA_DIR");
   std::string path = std::string((folder != nullptr) ? folder : "") + "/dbschema_" + target.dialect() + ".sql";
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   if (text.str().empty())
      return path + " is missing";
   stage->content = std::string("schema-only script for ") + target.dialect() + "\n" + text.str();
   stage->run = [statements = SplitSQLBatch(text.str())](db_handle_t *db) { return RunStatements(db, statements, "schema-only script"); };
   return "";
}

// Newest step first; within a step, in the order the rows stand.
std::string UndoRowsOnTheWayUp(const UpgradeFixture &fixture, std::vector<UndoRow> *applied)
{
   std::vector<UndoRow> rows;
   std::string error;
   if (!ReadUndoRows(fixture.undoFolder.empty() ? TestDataFile("upgrade-undo") : fixture.undoFolder, &rows, &error))
      return error;
   std::copy_if(rows.begin(), rows.end(), std::back_inserter(*applied),
                [&fixture](const UndoRow &row) {
                   return LiesOnTheWayUp(row, fixture.major, fixture.minor) && UndoRowApplies(row, LevelsOnReaching(fixture, row.major));
                });
   std::stable_sort(applied->begin(), applied->end(), [](const UndoRow &a, const UndoRow &b) {
      return (a.major != b.major) ? (a.major > b.major) : (a.minor > b.minor);
   });
   for (const UndoRow &row : *applied)
   {
      if ((row.major > NEWEST_STEP_MAJOR) || ((row.major == NEWEST_STEP_MAJOR) && (row.minor > NEWEST_STEP_MINOR)))
         return row.where + ": no step starts at this version";
   }
   return "";
}

// The operation a row runs, without where it stands or its conditions, which chose it already.
std::string OperationOf(const UndoRow &row)
{
   std::string text;
   for (const std::string &word : row.words)
      text += word + " ";
   return text + row.rest;
}

// One stage per major, so that the fixtures of every version of a major
// start from the snapshot of the majors above it.
std::vector<BuildStage> UndoRowStages(const std::vector<UndoRow> &applied)
{
   std::vector<BuildStage> stages;
   for (auto first = applied.begin(); first != applied.end();)
   {
      auto end = std::find_if(first, applied.end(), [first](const UndoRow &row) { return row.major != first->major; });
      std::vector<UndoRow> rows(first, end);
      BuildStage stage;
      for (const UndoRow &row : rows)
         stage.content += OperationOf(row) + "\n";
      stage.run = [rows](db_handle_t *db) {
         int syntax = DBGetSyntax(db);
         for (const UndoRow &row : rows)
         {
            std::string failure = ApplyUndoRow(db, syntax, row);
            if (!failure.empty())
               return failure;
         }
         return std::string();
      };
      stages.push_back(std::move(stage));
      first = end;
   }
   return stages;
}

std::vector<std::string> BookkeepingRows(const UpgradeFixture &fixture)
{
   std::vector<std::string> rows = {
       "UPDATE metadata SET var_value='" + std::to_string(fixture.major) + "' WHERE var_name='SchemaVersionMajor'",
       "UPDATE metadata SET var_value='" + std::to_string(fixture.minor) + "' WHERE var_name='SchemaVersionMinor'",
       "DELETE FROM metadata WHERE var_name LIKE 'SchemaVersionLevel.%' OR var_name='PendingOnlineUpgrades'",
       "INSERT INTO metadata (var_name,var_value) VALUES ('PendingOnlineUpgrades','')",
   };
   auto before = [&fixture](int32_t major, int32_t minor) { return (fixture.major < major) || ((fixture.major == major) && (fixture.minor < minor)); };
   rows.push_back("DELETE FROM metadata WHERE var_name IN ('SingeTablePerfData','SingleTablePerfData','CfgbackupSchemaVersion','BooleanAggregationMode')");
   if (fixture.singleTablePerfData >= 0)
      rows.push_back(std::string("INSERT INTO metadata (var_name,var_value) VALUES ('") +
                     (before(70, 29) ? "SingeTablePerfData" : "SingleTablePerfData") + "','" + std::to_string(fixture.singleTablePerfData) + "')");
   if ((fixture.deviceConfigSchemaVersion >= 0) && before(70, 56))
      rows.push_back("INSERT INTO metadata (var_name,var_value) VALUES ('CfgbackupSchemaVersion','" +
                     std::to_string(fixture.deviceConfigSchemaVersion) + "')");
   // Below 60.8 the templates of the per-object data tables keep the timestamps in seconds.
   rows.push_back("DELETE FROM metadata WHERE var_name LIKE 'IDataTableCreationCommand%' OR var_name LIKE 'IDataIndexCreationCommand%' OR "
                  "var_name LIKE 'TDataTableCreationCommand%' OR var_name LIKE 'TDataIndexCreationCommand%'");
   if (before(60, 8))
      rows.insert(rows.end(), std::begin(s_secondsDataTableTemplates), std::end(s_secondsDataTableTemplates));
   if (fixture.booleanAggregationMode >= 0)
      rows.push_back("INSERT INTO metadata (var_name,var_value) VALUES ('BooleanAggregationMode','" +
                     std::to_string(fixture.booleanAggregationMode) + "')");
   for (const auto &[major, level] : fixture.levels)
      rows.push_back("INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionLevel." + std::to_string(major) + "','" +
                     std::to_string(level) + "')");
   return rows;
}

// Runs the stage on a connection of its own, in one transaction, which
// spares SQLite a file sync per statement.
std::string WithConnection(const FreshDatabase &db, const StageRun &stage)
{
   db_handle_t *handle = db.connect();
   if (handle == nullptr)
      return "cannot connect";
   std::string failure = DBBegin(handle) ? stage(handle) : "cannot begin a transaction";
   if (failure.empty() && !DBCommit(handle))
      failure = "cannot commit";
   else if (!failure.empty())
      DBRollback(handle);
   DBDisconnect(handle);
   return failure;
}

// The stages from the last one a snapshot holds (fixture-snapshots.h), each
// kept as a snapshot once it is done, and then the finish, which is the
// test's own and not kept. A failure leaves the database empty, so nothing
// half built is mistaken for a fixture.
std::string BuildInStages(const FreshDatabase &db, const std::vector<BuildStage> &stages, const StageRun &finish)
{
   std::vector<std::string> keys;
   for (const BuildStage &stage : stages)
      keys.push_back(SnapshotKey(keys.empty() ? "" : keys.back(), stage.content));
   size_t done = stages.size();
   while ((done > 0) && !HasSnapshot(db.engine(), keys[done - 1]))
      done--;
   std::string failure = ((done > 0) && !RestoreSnapshot(db, keys[done - 1])) ? "cannot copy the snapshot " + keys[done - 1] : "";
   for (size_t i = done; failure.empty() && (i < stages.size()); i++)
   {
      failure = WithConnection(db, stages[i].run);
      if (failure.empty())
         SaveSnapshot(db, keys[i]);
   }
   if (failure.empty() && finish)
      failure = WithConnection(db, finish);
   if (!failure.empty())
      RestoreSnapshot(db, "");
   return failure;
}
} // namespace

SchemaLevels LevelsOfOlderMajors(int32_t major)
{
   SchemaLevels levels;
   for (const auto &[older, lastMinor] : s_lastMinors)
   {
      if (older < major)
         levels[older] = lastMinor;
   }
   return levels;
}

std::string BuildUpgradeFixture(const FreshDatabase &db, const UpgradeFixture &fixture)
{
   std::vector<BuildStage> stages(1);
   std::vector<UndoRow> rows;
   std::string failure = SchemaOnlyStage(db, &stages[0]);
   if (failure.empty())
      failure = UndoRowsOnTheWayUp(fixture, &rows);
   if (!failure.empty())
      return failure;
   for (BuildStage &stage : UndoRowStages(rows))
      stages.push_back(std::move(stage));
   return BuildInStages(db, stages, [&fixture](db_handle_t *handle) {
      std::string failure = RunStatements(handle, BookkeepingRows(fixture), "bookkeeping rows");
      return failure.empty() ? RunStatements(handle, fixture.seedRows, "seed rows") : failure;
   });
}

std::string BuildFreshSchema(const FreshDatabase &db)
{
   BuildStage schema;
   std::string failure = SchemaOnlyStage(db, &schema);
   return failure.empty() ? BuildInStages(db, {schema}, nullptr) : failure;
}

const std::vector<KnownShapeDifference> &TablesTheUpgradeKeeps()
{
   return s_keptTables;
}

std::vector<std::string> CompareWithFreshSchema(const FreshDatabase &upgraded, const FreshDatabase &fresh)
{
   SchemaShape shapes[2];
   const FreshDatabase *databases[2] = {&upgraded, &fresh};
   for (int i = 0; i < 2; i++)
      WithConnection(*databases[i], [&shapes, i](db_handle_t *handle) {
         shapes[i] = ReadSchemaShape(handle);
         return std::string();
      });
   return CompareSchemaShapes(shapes[1], shapes[0], s_keptTables);
}
