// Seeded rows for the checker tests, filled from the table's own column list.
#include "seed-rows.h"
#include <ovunicode-string.h>
#include <ovunicode.h>
#include <vector>

namespace
{
// What InsertSeedRow needs to know to choose a literal for a column the caller gave no value for.
struct ColumnInfo
{
   std::string name;
   bool text;
   // True only for a NOT NULL column without a default, since leaving such a column out would make
   // the INSERT fail.
   bool required;
   bool primaryKey;
};


// Both queries return name, type, nullability, default and primary key mark in the same order, so
// one loop reads either engine. A failed query gives an empty list, which makes InsertSeedRow
// return false.
std::vector<ColumnInfo> ReadColumns(db_handle_t *db, bool postgres, const std::string &table)
{
   std::vector<ColumnInfo> columns;
   std::string query =
       postgres
           ? "SELECT c.column_name,c.data_type,c.is_nullable,c.column_default,(SELECT count(*) FROM information_schema.key_column_usage k "
             "JOIN information_schema.table_constraints tc ON tc.constraint_name=k.constraint_name AND tc.table_schema=k.table_schema "
             "WHERE "
             "tc.constraint_type='PRIMARY KEY' AND k.table_name=c.table_name AND k.column_name=c.column_name AND "
             "k.table_schema=c.table_schema) "
             "FROM information_schema.columns c WHERE c.table_name='" +
                 table + "' AND c.table_schema=current_schema()"
           : "SELECT name,type,\"notnull\",dflt_value,pk FROM pragma_table_info('" + table + "')";
   wchar_t *wide = WideStringFromUTF8String(query.c_str());
   db_result_t *result = DBSelect(db, wide);
   MemFree(wide);
   if (result == nullptr)
      return columns;
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      std::string type = WideToUTF8(DBGetFieldAsString(result, row, 1));
      for (char &c : type)
         c = static_cast<char>(tolower(c));
      // PostgreSQL answers is_nullable with the text YES or NO, SQLite's notnull is a number.
      bool required = postgres ? (WideToUTF8(DBGetFieldAsString(result, row, 2)) == "NO") : (DBGetFieldInt32(result, row, 2) != 0);
      bool hasDefault = !DBIsNull(result, row, 3);
      bool text =
          type.find("char") != std::string::npos || type.find("text") != std::string::npos || type.find("clob") != std::string::npos;
      // SQLite's pk is the column's position within the key, counted from 1, so every part of a
      // composite key passes the test against 0.
      columns.push_back({WideToUTF8(DBGetFieldAsString(result, row, 0)), text, required && !hasDefault, DBGetFieldInt32(result, row, 4) != 0});
   }
   DBFreeResult(result);
   return columns;
}
} // namespace

// Given values go into the statement as SQL literals, so the caller quotes text itself, as in
// "'2'". A name that matches no column is dropped without an error.
bool InsertSeedRow(db_handle_t *db, bool postgres, const std::string &table, const std::map<std::string, std::string> &values)
{
   // Static, so the numbers run on from one call to the next; the first key handed out is 70001.
   static int s_unique = 70000;
   std::string names, literals;
   for (const ColumnInfo &column : ReadColumns(db, postgres, table))
   {
      std::string literal;
      auto given = values.find(column.name);
      if (given != values.end())
         literal = given->second;
      else if (column.primaryKey)
         literal = column.text ? "'" + std::to_string(++s_unique % 10) + "'" : std::to_string(++s_unique);
      else if (column.required)
         literal = column.text ? "''" : "0";
      else
         continue;
      names += (names.empty() ? "" : ",") + column.name;
      literals += (literals.empty() ? "" : ",") + literal;
   }
   if (names.empty())
      return false;
   std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + literals + ")";
   wchar_t *wide = WideStringFromUTF8String(sql.c_str());
   bool success = DBQuery(db, wide);
   MemFree(wide);
   return success;
}
