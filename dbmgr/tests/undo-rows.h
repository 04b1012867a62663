// Undo rows: what takes the schema of an upgrade step's target back to the
// schema it starts from. They are data, one file per major
// ("major-NN.txt"), one row a line:
//
//   <start version of the step> [when <condition>,...] <operation> <arguments>   # note
//
// A condition ("22<12", "22>=12") holds the row to the databases whose level
// of that major (as the upgrade reads it) is below, or at or above, that
// value when they reach the step: the rows of a step that repeats an older
// major's change only where it is missing. All conditions of a row must hold.
//
//   add-column      <table> <column> <type> null|not-null
//   drop-column     <table> <column>
//   rename-column   <table> <name in the target> <name before the step>
//   resize-column   <table> <column> <length> null|not-null
//   change-type     <table> <column> <type> null|not-null
//   sqlite-change-type <table> <column> <type> null|not-null   (on SQLite only)
//   sqlite-rowid-table <table> <key column>,<key column>...   (on SQLite only: stored by rowid, not in key order)
//   set-not-null    <table> <column>
//   drop-not-null   <table> <column>
//   add-primary-key <table> <column>,<column>...
//   drop-primary-key <table>
//   create-index    <table> <index> <column>,<column>...
//   drop-index      <table> <index>
//   create-table    <table> (<column definitions, keys>)
//   drop-table      <table>
//   rename-table    <name in the target> <name before the step>
//
// Types may be the macros "$SQL:TEXT", "$SQL:TXT4K", "$SQL:INT64",
// "$SQL:BLOB" and "$SQL:DOUBLE". Everything after "#" is a note; a row
// that re-creates a column whose type no step gives says there which type
// it took (the one the step reads).
#pragma once

#include <ovdb.h>
#include <map>
#include <string>
#include <vector>

struct LevelCondition
{
   int32_t major;
   bool below; // level < value; else level >= value
   int32_t value;
};

// major -> "SchemaVersionLevel.<major>" value.
using SchemaLevels = std::map<int32_t, int32_t>;

struct UndoRow
{
   std::string where; // "<file>:<line>: <text>", for messages
   int32_t major, minor;
   std::vector<LevelCondition> when;
   std::vector<std::string> words; // operation and arguments
   std::string rest;               // create-table: the text after the table name
};

// Every row of the folder's major files. False with the reason when a row cannot be read.
bool ReadUndoRows(const std::string &folder, std::vector<UndoRow> *rows, std::string *error);

// Whether the row's conditions hold for a database with these levels.
bool UndoRowApplies(const UndoRow &row, const SchemaLevels &levels);

// Empty on success, else the row and why it failed.
std::string ApplyUndoRow(db_handle_t *db, int syntax, const UndoRow &row);
