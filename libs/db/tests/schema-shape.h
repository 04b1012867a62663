// The shape of a database schema as the tests compare it: tables, their
// columns with a normalized type and nullability, primary key columns (on
// SQLite also whether rows are stored in their order), and indexes by name
// with their table, columns and uniqueness (those of unique constraints
// included, by the name PostgreSQL gives them). Defaults are not read.
// SQLite and PostgreSQL (the connection's current schema) only.
#pragma once

#include <ovdb.h>
#include <map>
#include <string>
#include <vector>

struct ColumnShape
{
   std::string type; // lower case, in the dialect's own spelling; PostgreSQL's "character varying" as varchar(n)
   bool nullable;
   bool operator==(const ColumnShape &other) const { return type == other.type && nullable == other.nullable; }
};

struct TableShape
{
   std::map<std::string, ColumnShape> columns;
   std::vector<std::string> primaryKey; // in key order
   bool keyOrdered = false;             // rows stored in the order of the key (SQLite's WITHOUT ROWID)
};

// Primary keys left out, since each engine names them its own way.
struct IndexShape
{
   std::string table;
   std::vector<std::string> columns;
   bool unique = false;
   bool operator==(const IndexShape &other) const { return table == other.table && columns == other.columns && unique == other.unique; }
};

struct SchemaShape
{
   std::map<std::string, TableShape> tables;
   std::map<std::string, IndexShape> indexes;
};

// A failed catalogue query is a test failure and leaves its part empty.
SchemaShape ReadSchemaShape(db_handle_t *db);

// A difference the comparison expects: of a table's column ("" for the table's
// primary key), of an index when the table is "index", or a table that only
// the actual schema has, with its indexes, when the table is "table".
struct KnownShapeDifference
{
   const char *table;
   const char *column;
   const char *reason;
};

// One line per difference of actual from expected that the known list does not name.
std::vector<std::string> CompareSchemaShapes(const SchemaShape &expected, const SchemaShape &actual,
                                             const std::vector<KnownShapeDifference> &known = {});
