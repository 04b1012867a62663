// Test databases at an older schema version, for the upgrade steps: built
// from the schema-only creation script, taken back step by step by the undo
// rows of dbmgr/tests/data/upgrade-undo/, given the bookkeeping rows of that
// version and then the test's own rows. Also the schema comparison that
// tells an upgraded database from a fresh one.
#pragma once

#include "tool-runner.h"
#include "undo-rows.h"
#include <schema-shape.h>
#include <map>
#include <string>
#include <vector>

// The levels of a database that came to this major through all older ones
// (by way of major 22): the last minor of each major it left.
SchemaLevels LevelsOfOlderMajors(int32_t major);

struct UpgradeFixture
{
   int32_t major;
   int32_t minor;
   // Empty as for a database created at this major; LevelsOfOlderMajors;
   // or one level of a later major only, as a back-port's test needs.
   SchemaLevels levels;
   std::vector<std::string> seedRows; // statements run last, in order
   std::string undoFolder;            // empty: the tree's undo rows
   // The metadata rows the steps read, -1 for none: the data layout, named
   // "SingeTablePerfData" below 70.29 and "SingleTablePerfData" from it, and
   // the device backup tables' own "CfgbackupSchemaVersion", below 70.56.
   int32_t singleTablePerfData = 0;
   int32_t deviceConfigSchemaVersion = 1;
   // "BooleanAggregationMode", which steps 62.5 to 62.15 keep; -1 for none.
   int32_t booleanAggregationMode = -1;
};

// Builds the fixture into the empty database, from the snapshot of the last
// stage it shares with a fixture built before (fixture-snapshots.h). Empty
// on success, else why it failed, and the database is empty again; a
// failed undo row is named by file, line and text.
std::string BuildUpgradeFixture(const FreshDatabase &db, const UpgradeFixture &fixture);

// The schema of this engine's schema-only creation script, as "init" makes it.
std::string BuildFreshSchema(const FreshDatabase &db);

// The tables an upgraded database keeps that a fresh one has not, each with its reason.
const std::vector<KnownShapeDifference> &TablesTheUpgradeKeeps();

// Every difference of the upgraded database from the fresh one, but for the tables the upgrade keeps.
std::vector<std::string> CompareWithFreshSchema(const FreshDatabase &upgraded, const FreshDatabase &fresh);
