// Undo rows: what takes the schema of an upgrade step's target back to the
// schema it starts from. They are data, one file per major
// ("major-NN.txt"), one row a line:
//
//   <start version of the step> <operation> <arguments>   # note
//
//   add-column      <table> <column> <type> null|not-null
//   drop-column     <table> <column>
//   rename-column   <table> <name in the target> <name before the step>
//   resize-column   <table> <column> <length> null|not-null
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
#include <string>
#include <vector>

struct UndoRow
{
   std::string where; // "<file>:<line>: <text>", for messages
   int32_t major, minor;
   std::vector<std::string> words; // operation and arguments
   std::string rest;               // create-table: the text after the table name
};

// Every row of the folder's major files. False with the reason when a row cannot be read.
bool ReadUndoRows(const std::string &folder, std::vector<UndoRow> *rows, std::string *error);

// Empty on success, else the row and why it failed.
std::string ApplyUndoRow(db_handle_t *db, int syntax, const UndoRow &row);
