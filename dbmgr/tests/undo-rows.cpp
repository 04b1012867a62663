// Reads undo rows and applies them through the database library's schema
// operations, so that SQLite gets the table rebuilds the steps get.
#include "undo-rows.h"
#include "tool-runner.h"
#include <db-test-backend.h>
#include <ovdbmgr.h>
#include <ovunicode.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
// The whole string has to match, so an empty name or "a b" fails. Run() puts names into SQL
// unquoted and leaves it to this test to reject other characters.
bool IsIdentifier(const std::string &name)
{
   static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
   return std::regex_match(name, identifier);
}

// Accepts "a" and "a,b" but not "a,". Blanks are not allowed, and Run() puts the list between the
// parentheses of CREATE INDEX as it stands.
bool IsColumnList(const std::string &list)
{
   static const std::regex columns("[A-Za-z_][A-Za-z0-9_]*(,[A-Za-z_][A-Za-z0-9_]*)*");
   return std::regex_match(list, columns);
}

// The SQL_TYPE_ constants serve as indexes into macros, so they must count up from 0 in the order
// of that array.
std::string ExpandTypeMacros(std::string text, int syntax)
{
   static const char *const macros[] = {"$SQL:TEXT", "$SQL:TXT4K", "$SQL:INT64", "$SQL:BLOB", "$SQL:DOUBLE"};
   // No macro is a prefix of another, so their order does not matter.
   for (int type = SQL_TYPE_TEXT; type <= SQL_TYPE_DOUBLE; type++)
   {
      std::string name = Narrow(GetSQLTypeNameForSyntax(type, syntax));
      // The search goes on behind the inserted name, so a type name that contained the macro's own
      // text could not keep the loop running.
      for (size_t at = text.find(macros[type]); at != std::string::npos; at = text.find(macros[type], at + name.size()))
         text.replace(at, strlen(macros[type]), name);
   }
   return text;
}

// "22<12,21>=5" into its conditions; false when a part is not one.
bool ParseConditions(const std::string &text, std::vector<LevelCondition> *conditions)
{
   static const std::regex condition("([0-9]+)(<|>=)(-?[0-9]+)");
   std::istringstream parts(text);
   for (std::string part; std::getline(parts, part, ',');)
   {
      std::smatch match;
      if (!std::regex_match(part, match, condition))
         return false;
      // "22<12" becomes {22, true, 12} and "21>=5" becomes {21, false, 5}. The value may be
      // negative, the major may not.
      conditions->push_back({std::stoi(match[1]), match[2] == "<", std::stoi(match[3])});
   }
   return !conditions->empty();
}

bool ParseRow(const std::string &file, int line, const std::string &text, UndoRow *row)
{
   // Cut at the first "#" for parsing only; row->where keeps the full line, note included, for
   // messages.
   std::string content = text.substr(0, text.find('#'));
   std::istringstream in(content);
   std::string version;
   if (!(in >> version))
      return false;
   row->where = file + ":" + std::to_string(line) + ": " + text;
   if (sscanf(version.c_str(), "%d.%d", &row->major, &row->minor) != 2)
      return false;
   std::string word;
   // The word after the version is either "when" or already the operation. A row with a version
   // alone, or with conditions but no operation, leaves words empty and is refused at the end.
   if ((in >> word) && (word == "when"))
   {
      std::string conditions;
      if (!(in >> conditions) || !ParseConditions(conditions, &row->when))
         return false;
   }
   else if (!word.empty())
      row->words.push_back(word);
   // The size is tested before the read, so for create-table the loop ends at the table name
   // without taking a word of the definition. "create-table t (a integer, b integer)" gives the
   // words "create-table" and "t", and " (a integer, b integer)" goes to rest. Rows of other
   // operations are read to their end and leave rest empty.
   while ((row->words.size() < 2 || row->words[0] != "create-table") && (in >> word))
      row->words.push_back(word);
   std::getline(in, row->rest);
   return !row->words.empty();
}

struct Operation
{
   const char *name;
   // Counts the table but not the operation: add-column has 4, so its row has 5 words.
   size_t arguments;
   int existingColumn; // the argument (the table being argument 0) that must name one of the table's columns, or -1
};

// An entry added here needs its own branch in Run(). Operations that take a column list have -1
// even where those columns must exist, because ColumnExists() looks up a single name.
const Operation s_operations[] = {
    {"add-column", 4, -1},  {"drop-column", 2, 1},       {"rename-column", 3, 1}, {"resize-column", 4, 1}, {"set-not-null", 2, 1},
    {"drop-not-null", 2, 1}, {"add-primary-key", 2, -1}, {"drop-primary-key", 1, -1}, {"create-index", 3, -1}, {"drop-index", 2, -1},
    {"create-table", 1, -1}, {"drop-table", 1, -1},      {"rename-table", 2, -1}, {"change-type", 4, 1},
    {"sqlite-change-type", 4, 1}, {"sqlite-rowid-table", 2, -1},
};

// For these operations w[3] is a type and w[4] the nullability. resize-column has the same layout
// with a length instead of the type, so CheckArguments() tests for it by name.
bool TakesTypeAndNullability(const std::string &operation)
{
   return operation == "add-column" || operation == "change-type" || operation == "sqlite-change-type";
}

const Operation *FindOperation(const std::string &name)
{
   for (const Operation &operation : s_operations)
   {
      if (name == operation.name)
         return &operation;
   }
   return nullptr;
}

// Only the result of the lookup counts; the type written to the buffer is dropped.
bool ColumnExists(db_handle_t *db, const std::string &table, const std::string &column)
{
   wchar_t type[128];
   return DBGetColumnDataType(db, Wide(table).c_str(), Wide(column).c_str(), type, 128);
}

bool Query(db_handle_t *db, const std::string &sql)
{
   return DBQuery(db, Wide(sql).c_str());
}

// The operation itself, its arguments checked already.
bool Run(db_handle_t *db, int syntax, const std::vector<std::string> &w, const std::string &rest)
{
   // Words are read by fixed index below, up to w[4], which relies on CheckArguments() having
   // compared their number with the operation's.
   const std::string &op = w[0];
   std::wstring table = Wide(w[1]);
   std::wstring a = (w.size() > 2) ? Wide(w[2]) : L"", b = (w.size() > 3) ? Wide(w[3]) : L"";
   // The column is added without a constraint, and a second call sets NOT NULL unless the row says
   // "null".
   if (op == "add-column")
      return Query(db, "ALTER TABLE " + w[1] + " ADD " + w[2] + " " + ExpandTypeMacros(w[3], syntax)) &&
             ((w[4] == "null") || DBSetNotNullConstraint(db, table.c_str(), a.c_str()));
   if (op == "drop-column")
      return DBDropColumn(db, table.c_str(), a.c_str());
   if (op == "rename-column")
      return DBRenameColumn(db, table.c_str(), a.c_str(), b.c_str());
   // The last argument is true for "null", while DBColumnForm below gets true for "not-null".
   if (op == "resize-column")
      return DBResizeColumn(db, table.c_str(), a.c_str(), std::stoi(w[3]), w[4] == "null");
   if ((op == "change-type") || ((op == "sqlite-change-type") && (syntax == DB_SYNTAX_SQLITE)))
      return DBAlterTable(db, table.c_str(), {DBColumnForm{a.c_str(), Wide(ExpandTypeMacros(w[3], syntax)).c_str(), w[4] == "not-null", String()}},
                          nullptr);
   // With any other syntax the row counts as done and changes nothing.
   if (op == "sqlite-change-type")
      return true;
   // Dropping the key leaves a table with rowids, which adding it back keeps.
   if (op == "sqlite-rowid-table")
      return (syntax != DB_SYNTAX_SQLITE) || (DBDropPrimaryKey(db, table.c_str()) && DBAddPrimaryKey(db, table.c_str(), a.c_str()));
   if (op == "set-not-null")
      return DBSetNotNullConstraint(db, table.c_str(), a.c_str());
   if (op == "drop-not-null")
      return DBRemoveNotNullConstraint(db, table.c_str(), a.c_str());
   if (op == "add-primary-key")
      return DBAddPrimaryKey(db, table.c_str(), a.c_str());
   if (op == "drop-primary-key")
      return DBDropPrimaryKey(db, table.c_str());
   if (op == "create-index")
      return Query(db, "CREATE INDEX " + w[2] + " ON " + w[1] + "(" + w[3] + ")");
   if (op == "drop-index")
      return DBDropIndex(db, table.c_str(), a.c_str());
   if (op == "create-table")
      return Query(db, "CREATE TABLE " + w[1] + " " + ExpandTypeMacros(rest, syntax));
   if (op == "drop-table")
      return Query(db, "DROP TABLE " + w[1]);
   // What is left is rename-table. An operation without a branch above would end up here too.
   return DBRenameTable(db, table.c_str(), a.c_str());
}

// Why the row's words cannot be run, or empty.
std::string CheckArguments(const Operation &operation, const std::vector<std::string> &w)
{
   // The count comes first because the checks after the loop read w[3] directly.
   if (w.size() != operation.arguments + 1)
      return std::to_string(operation.arguments) + " arguments expected";
   for (size_t i = 1; i < w.size(); i++)
   {
      bool flag = (TakesTypeAndNullability(w[0]) || w[0] == "resize-column") && (i == 4);
      bool list = ((w[0] == "add-primary-key" || w[0] == "sqlite-rowid-table") && i == 2) || (w[0] == "create-index" && i == 3);
      bool typeOrLength = (TakesTypeAndNullability(w[0]) || w[0] == "resize-column") && (i == 3);
      if (flag && w[i] != "null" && w[i] != "not-null")
         return "null or not-null expected, not " + w[i];
      if (list && !IsColumnList(w[i]))
         return "not a column list: " + w[i];
      if (!flag && !list && !typeOrLength && !IsIdentifier(w[i]))
         return "not a name: " + w[i];
   }
   // Run() hands this word to std::stoi, which throws when it finds no number.
   if (w[0] == "resize-column" && !std::regex_match(w[3], std::regex("[0-9]+")))
      return "not a length: " + w[3];
   // Lets "varchar(63)" and "$SQL:INT64" through, but no quote or semicolon, since the type
   // becomes part of the SQL text.
   if (TakesTypeAndNullability(w[0]) && !std::regex_match(w[3], std::regex("[A-Za-z0-9_$:(),]+")))
      return "not a type: " + w[3];
   return "";
}
} // namespace

// Rows are added to what *rows already holds, by file and then by line. Reading stops at the first
// bad row, and the rows before it stay in *rows.
bool ReadUndoRows(const std::string &folder, std::vector<UndoRow> *rows, std::string *error)
{
   std::vector<std::filesystem::path> files;
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      std::string name = entry.path().filename().string();
      if (name.rfind("major-", 0) == 0 && entry.path().extension() == ".txt")
         files.push_back(entry.path());
   }
   // A directory iterator promises no order. Paths compare as text, so "major-10.txt" comes before
   // "major-9.txt".
   std::sort(files.begin(), files.end());
   for (const auto &path : files)
   {
      std::ifstream in(path);
      int number = 0;
      for (std::string line; std::getline(in, line);)
      {
         number++;
         // Skipped lines have been counted already, so messages give the line number in the file.
         // The first test also keeps the second from indexing with npos.
         if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
         UndoRow row;
         if (!ParseRow(path.filename().string(), number, line, &row))
         {
            *error = path.filename().string() + ":" + std::to_string(number) + ": " + line + ": not an undo row";
            return false;
         }
         rows->push_back(row);
      }
   }
   return true;
}

// As the upgrade reads a level: the recorded one; else the largest value when
// a later major has one (the change counts as made), else -1.
bool UndoRowApplies(const UndoRow &row, const SchemaLevels &levels)
{
   // A row without conditions applies to every database.
   for (const LevelCondition &condition : row.when)
   {
      auto recorded = levels.find(condition.major);
      int32_t level = (recorded != levels.end())                    ? recorded->second
                      : (levels.upper_bound(condition.major) != levels.end()) ? INT32_MAX
                                                                           : -1;
      // For "22<12", a recorded level of 11 holds and 12 does not. With only major 30 recorded the
      // level is INT32_MAX, so the condition fails; with nothing recorded it is -1 and holds.
      if ((level < condition.value) != condition.below)
         return false;
   }
   return true;
}

// Does not look at row.when; that is for the caller to ask UndoRowApplies(). It reads words[0]
// unchecked, which ParseRow() makes possible by refusing rows without words.
std::string ApplyUndoRow(db_handle_t *db, int syntax, const UndoRow &row)
{
   const Operation *operation = FindOperation(row.words[0]);
   if (operation == nullptr)
      return row.where + ": unknown operation";
   std::string wrong = CheckArguments(*operation, row.words);
   if (!wrong.empty())
      return row.where + ": " + wrong;
   // Comes after CheckArguments(), which ensures that both words exist. A missing column is thus
   // reported by name and not just as "failed".
   if (operation->existingColumn > 0 && !ColumnExists(db, row.words[1], row.words[operation->existingColumn + 1]))
      return row.where + ": no column " + row.words[1] + "." + row.words[operation->existingColumn + 1];
   if (!Run(db, syntax, row.words, row.rest))
      return row.where + ": failed";
   return "";
}
