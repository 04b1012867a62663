// Reads a schema's shape from the catalogue of SQLite or PostgreSQL and
// tells two shapes apart.
#include "schema-shape.h"
#include "db-test-backend.h"
#include <gtest/gtest.h>

namespace
{
// Gives catalogue text as std::string, the form in which the shape keeps names and types.
std::string Text(db_result_t *result, int row, int column)
{
   return Narrow(DBGetFieldAsString(result, row, column).cstr());
}

// Calls the reader for each row; false when the query failed.
template <typename Reader> void ReadRows(db_handle_t *db, const wchar_t *query, Reader reader)
{
   db_result_t *result = DBSelect(db, query);
   if (result == nullptr)
   {
      // Records the failure without leaving the test, so ReadSchemaShape goes on with its next
      // query.
      ADD_FAILURE() << "catalogue query failed: " << Narrow(query);
      return;
   }
   for (int row = 0; row < DBGetNumRows(result); row++)
      reader(result, row);
   DBFreeResult(result);
}

// The lambdas in ReadSchemaShape read these columns by position, so both dialects must return them
// in the order given here.
struct CatalogueQueries
{
   const wchar_t *columns;    // table, column, type, nullable (1/0)
   const wchar_t *primaryKey; // table, column, in key order
   const wchar_t *indexes;    // index, table, column, unique (1/0), origin ("u": a unique constraint's), in column order
   const wchar_t *keyOrdered; // table; null where the engine has no such tables
};

// SQLite reports notnull as 1 or 0, so 1 minus it gives nullable. The backslash makes the
// underscore in the LIKE pattern literal: sqlite_sequence is left out, but a table named sqlitex
// would stay in. p.pk is the column's place in the key counted from 1, and 0 for columns outside
// it. wr=1 marks WITHOUT ROWID tables.
const CatalogueQueries s_sqlite = {
    L"SELECT m.name,p.name,lower(p.type),1-p.\"notnull\" FROM sqlite_master m JOIN pragma_table_info(m.name) p "
    L"WHERE m.type='table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
    L"SELECT m.name,p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p "
    L"WHERE m.type='table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND p.pk>0 ORDER BY m.name,p.pk",
    L"SELECT m.name,m.tbl_name,i.name,l.\"unique\",l.origin FROM sqlite_master m JOIN pragma_index_list(m.tbl_name) l ON l.name=m.name "
    L"JOIN pragma_index_info(m.name) i WHERE m.type='index' AND l.origin<>'pk' ORDER BY m.name,i.seqno",
    L"SELECT name FROM pragma_table_list WHERE schema='main' AND type='table' AND wr=1",
};

// The catalogue keeps a type and its length apart, and the CASE joins them: character varying with
// length 31 becomes varchar(31). WITH ORDINALITY numbers the columns of a key or index, and
// sorting by k.ord keeps them in that order. The origin is left empty because indexes of unique
// constraints already have their final names here.
const CatalogueQueries s_postgres = {
    L"SELECT table_name,column_name,"
    L"CASE WHEN character_maximum_length IS NULL THEN data_type "
    L"WHEN data_type='character varying' THEN 'varchar(' || character_maximum_length || ')' "
    L"WHEN data_type='character' THEN 'char(' || character_maximum_length || ')' ELSE data_type END,"
    L"CASE is_nullable WHEN 'YES' THEN 1 ELSE 0 END "
    L"FROM information_schema.columns WHERE table_schema=current_schema()",
    L"SELECT t.relname,a.attname FROM pg_index x JOIN pg_class t ON t.oid=x.indrelid "
    L"JOIN pg_namespace n ON n.oid=t.relnamespace JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum,ord) ON true "
    L"JOIN pg_attribute a ON a.attrelid=t.oid AND a.attnum=k.attnum "
    L"WHERE n.nspname=current_schema() AND x.indisprimary ORDER BY t.relname,k.ord",
    L"SELECT i.relname,t.relname,a.attname,CASE WHEN x.indisunique THEN 1 ELSE 0 END,'' FROM pg_index x JOIN pg_class i ON i.oid=x.indexrelid "
    L"JOIN pg_class t ON t.oid=x.indrelid JOIN pg_namespace n ON n.oid=t.relnamespace "
    L"JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum,ord) ON true "
    L"JOIN pg_attribute a ON a.attrelid=t.oid AND a.attnum=k.attnum "
    L"WHERE n.nspname=current_schema() AND NOT x.indisprimary ORDER BY i.relname,k.ord",
    nullptr,
};

// {"id", "name"} becomes "(id,name)", and an empty list becomes "()".
std::string Join(const std::vector<std::string> &items)
{
   std::string text;
   for (const std::string &item : items)
      text += (text.empty() ? "" : ",") + item;
   return "(" + text + ")";
}

// Both parts must match exactly. The comparison is between std::string and char pointers, so it
// goes by content, and neither pointer in an entry may be null.
bool IsKnown(const std::vector<KnownShapeDifference> &known, const std::string &table, const std::string &column)
{
   for (const KnownShapeDifference &k : known)
   {
      if (table == k.table && column == k.column)
         return true;
   }
   return false;
}

std::string Describe(const ColumnShape &column)
{
   return column.type + (column.nullable ? " null" : " not null");
}

// Goes through the expected tables first, for what is missing or different, and then through the
// actual ones for extra tables. The maps are sorted, so within each pass the lines come out in
// name order.
void CompareTables(const SchemaShape &expected, const SchemaShape &actual, const std::vector<KnownShapeDifference> &known,
                   std::vector<std::string> *differences)
{
   for (const auto &[name, table] : expected.tables)
   {
      auto other = actual.tables.find(name);
      if (other == actual.tables.end())
      {
         // One line stands for the whole table; without the continue, the code below would use an
         // iterator that points to no table. The known list is not asked, so a missing table is
         // always reported.
         differences->push_back("table " + name + " is missing");
         continue;
      }
      for (const auto &[column, shape] : table.columns)
      {
         auto found = other->second.columns.find(column);
         // A known column is passed over whether it is missing or merely different.
         if (IsKnown(known, name, column))
            continue;
         if (found == other->second.columns.end())
            differences->push_back("column " + name + "." + column + " is missing");
         else if (!(found->second == shape))
            differences->push_back("column " + name + "." + column + " is " + Describe(found->second) + ", expected " + Describe(shape));
      }
      for (const auto &[column, shape] : other->second.columns)
      {
         if (!table.columns.count(column) && !IsKnown(known, name, column))
            differences->push_back("column " + name + "." + column + " is extra");
      }
      // The vectors are compared in order, so a key on (a,b) differs from one on (b,a).
      if ((table.primaryKey != other->second.primaryKey) && !IsKnown(known, name, ""))
         differences->push_back("primary key of " + name + " is " + Join(other->second.primaryKey) + ", expected " + Join(table.primaryKey));
      // The known list does not cover this flag. It stays false for every table where the engine
      // has no query for it.
      if (table.keyOrdered != other->second.keyOrdered)
         differences->push_back("table " + name + (other->second.keyOrdered ? " is" : " is not") + " stored in key order");
   }
   for (const auto &[name, table] : actual.tables)
   {
      if (!expected.tables.count(name) && !IsKnown(known, "table", name))
         differences->push_back("table " + name + " is extra");
   }
}

std::string Describe(const IndexShape &index)
{
   return std::string(index.unique ? "unique on " : "on ") + index.table + Join(index.columns);
}

// Indexes are matched by name alone; table, columns in order and uniqueness are then compared
// together.
void CompareIndexes(const SchemaShape &expected, const SchemaShape &actual, const std::vector<KnownShapeDifference> &known,
                    std::vector<std::string> *differences)
{
   for (const auto &[name, index] : expected.indexes)
   {
      auto other = actual.indexes.find(name);
      if (IsKnown(known, "index", name))
         continue;
      if (other == actual.indexes.end())
         differences->push_back("index " + name + " is missing");
      else if (!(other->second == index))
         differences->push_back("index " + name + " is " + Describe(other->second) + ", expected " + Describe(index));
   }
   for (const auto &[name, index] : actual.indexes)
   {
      // An index is also accepted when its table is a known extra one, so such a table needs no
      // further entry for each of its indexes.
      if (!expected.indexes.count(name) && !IsKnown(known, "index", name) && !IsKnown(known, "table", index.table))
         differences->push_back("index " + name + " is extra");
   }
}
} // namespace

SchemaShape ReadSchemaShape(db_handle_t *db)
{
   // Any syntax other than SQLite gets the PostgreSQL queries.
   const CatalogueQueries &queries = (DBGetSyntax(db) == DB_SYNTAX_SQLITE) ? s_sqlite : s_postgres;
   SchemaShape shape;
   ReadRows(db, queries.columns, [&shape](db_result_t *result, int row) {
      // The map creates a table's entry at its first column, and the later queries add to the same
      // entry.
      shape.tables[Text(result, row, 0)].columns[Text(result, row, 1)] = ColumnShape{Text(result, row, 2), DBGetFieldInt32(result, row, 3) != 0};
   });
   ReadRows(db, queries.primaryKey,
            [&shape](db_result_t *result, int row) { shape.tables[Text(result, row, 0)].primaryKey.push_back(Text(result, row, 1)); });
   if (queries.keyOrdered != nullptr)
      ReadRows(db, queries.keyOrdered, [&shape](db_result_t *result, int row) { shape.tables[Text(result, row, 0)].keyOrdered = true; });
   // Kept apart until the query is finished, because their final names are built from all their
   // columns.
   std::map<std::string, IndexShape> constraintIndexes;
   ReadRows(db, queries.indexes, [&shape, &constraintIndexes](db_result_t *result, int row) {
      // There is one row per index column, so an index with two columns comes here twice: the
      // second row finds the same entry and appends to it.
      IndexShape &index = ((Text(result, row, 4) == "u") ? constraintIndexes : shape.indexes)[Text(result, row, 0)];
      index.table = Text(result, row, 1);
      index.columns.push_back(Text(result, row, 2));
      index.unique = DBGetFieldInt32(result, row, 3) != 0;
   });
   // SQLite numbers the indexes of unique constraints; they take the name PostgreSQL gives them.
   for (const auto &[name, index] : constraintIndexes)
   {
      // A unique constraint on columns a and b of table items becomes items_a_b_key.
      std::string named = index.table;
      for (const std::string &column : index.columns)
         named += "_" + column;
      shape.indexes[named + "_key"] = index;
   }
   return shape;
}

// Differences in tables come before those in indexes, and an empty list means that the shapes
// match apart from the known differences.
std::vector<std::string> CompareSchemaShapes(const SchemaShape &expected, const SchemaShape &actual,
                                             const std::vector<KnownShapeDifference> &known)
{
   std::vector<std::string> differences;
   CompareTables(expected, actual, known, &differences);
   CompareIndexes(expected, actual, known, &differences);
   return differences;
}
