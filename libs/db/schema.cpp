// Schema operations in the dialect of the connected engine.
#include "schema.h"
#include "table-catalogue.h"
#include <ovlog.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <algorithm>

// Answers questions about tables and columns and changes their structure on SQLite and PostgreSQL.
// A public function picks its path by the engine found here and reports any other engine as
// unsupported. Catalogue questions bind the names as parameters, while the changing statements
// carry them in their text, so those functions check the identifiers first. PostgreSQL gets ALTER
// TABLE statements; where SQLite has no such statement, a callback edits the list of columns and
// SQLiteRebuildTable copies the table into the new form.
Engine EngineOf(db_handle_t *hdb)
{
   switch (hdb->driver->calls->defaultSyntax)
   {
      case DB_SYNTAX_SQLITE:
         return Engine::SQLite;
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return Engine::PostgreSQL;
      default:
         return Engine::Other;
   }
}

static bool Refuse(const wchar_t *operation, const wchar_t *reason)
{
   // Returning false lets a caller log the reason and fail in one statement.
   ovlog_debug_tag(L"db", 3, L"%ls: %ls", operation, reason);
   return false;
}

static bool Unsupported(const wchar_t *operation)
{
   return Refuse(operation, L"not supported for this database engine");
}

// The catalogue query of the connected engine; null (logged) for another engine.
static const wchar_t *CatalogueQuery(db_handle_t *hdb, const wchar_t *operation, const wchar_t *sqliteQuery, const wchar_t *postgresQuery)
{
   // The caller handles the answer of both queries with the same code, so they must take the same
   // parameters in the same order and return matching columns.
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         return sqliteQuery;
      case Engine::PostgreSQL:
         return postgresQuery;
      default:
         Unsupported(operation);
         return nullptr;
   }
}

db_result_t *SelectWithTexts(db_handle_t *hdb, const wchar_t *query, std::initializer_list<const wchar_t *> values)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return nullptr;
   // Parameter positions count from 1 and follow the order of the list. The texts are bound as
   // static, so they must stay valid until the select has run.
   int pos = 1;
   for (const wchar_t *value : values)
      DBBind(stmt, pos++, DB_SQLTYPE_VARCHAR, value, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(stmt);
   // The statement is freed whether or not the select worked; the result, if there is one, is the
   // caller's to free.
   DBFreeStatement(stmt);
   return result;
}

// PostgreSQL folds an unquoted name to lower case and keeps a quoted one as
// written; SQLite ignores ASCII case.
int DBIsTableExist(db_handle_t *hdb, const wchar_t *table)
{
   const wchar_t *query = CatalogueQuery(hdb, L"DBIsTableExist", L"SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)",
                                         L"SELECT count(*) FROM information_schema.tables WHERE table_catalog=current_database() AND "
                                         L"table_schema=current_schema() AND table_name=lower(?)");
   // The return has three states: 1 exists, 0 does not, -1 cannot tell. A plain test for non-zero
   // would take a failure for an existing table.
   if (query == nullptr)
      return -1;
   // Where the connection has a catalogue object, that object answers and the query is not run.
   // The engine check above still comes first, so an unsupported engine gives -1 either way.
   if (hdb->catalogue != nullptr)
      return hdb->catalogue->lookup(hdb, table);
   db_result_t *result = SelectWithTexts(hdb, query, {table});
   if (result == nullptr)
      return -1;
   // count(*) returns a row even when nothing matches, so row 0 can be read without checking the
   // number of rows.
   int exists = (DBGetFieldInt32(result, 0, 0) > 0) ? 1 : 0;
   DBFreeResult(result);
   return exists;
}

bool DBGetTableList(db_handle_t *hdb, StringList *tables)
{
   // SQLite's own tables, such as sqlite_sequence, are left out, and so are views on both engines.
   const wchar_t *query =
      CatalogueQuery(hdb, L"DBGetTableList", L"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     L"SELECT table_name FROM information_schema.tables WHERE table_catalog=current_database() AND "
                     L"table_schema=current_schema() AND table_type='BASE TABLE' ORDER BY table_name");
   if (query == nullptr)
      return false;
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   // Names are added to whatever the list already holds.
   for (int i = 0; i < count; i++)
      tables->add(DBGetFieldAsString(result, i, 0));
   DBFreeResult(result);
   return true;
}

// The type as the catalogue gives it, with its length where it has one.
static String ColumnTypeText(db_result_t *result, int row, int typeColumn)
{
   // The length must stand in the column right after the type, and both queries that use this
   // select them so. "character varying" with 63 gives "character varying(63)". SQLite's declared
   // type already contains its length, so its queries select NULL there.
   String type = DBGetFieldAsString(result, row, typeColumn);
   if (!DBIsNull(result, row, typeColumn + 1))
      type = String::format(L"%ls(%d)", type.cstr(), DBGetFieldInt32(result, row, typeColumn + 1));
   return type;
}

bool DBGetColumnDataType(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, wchar_t *buffer, size_t size)
{
   const wchar_t *query =
      CatalogueQuery(hdb, L"DBGetColumnDataType", L"SELECT type,NULL FROM pragma_table_info(?) WHERE lower(name)=lower(?)",
                     L"SELECT data_type,character_maximum_length FROM information_schema.columns WHERE table_catalog=current_database() AND "
                     L"table_schema=current_schema() AND table_name=lower(?) AND column_name=lower(?)");
   if (query == nullptr)
      return false;
   db_result_t *result = SelectWithTexts(hdb, query, {table, column});
   if (result == nullptr)
      return false;
   // False covers a missing column as well as a failed query, and the buffer is then unchanged.
   bool found = DBGetNumRows(result) > 0;
   if (found)
   {
      // wcsncpy writes no terminator when the text fills the buffer, so the next line sets one.
      // The size must be at least 1.
      wcsncpy(buffer, ColumnTypeText(result, 0, 0).cstr(), size);
      buffer[size - 1] = 0;
   }
   DBFreeResult(result);
   return found;
}

// PostgreSQL plans each question about its information schema anew, which
// costs more than the answer: a table's columns come in one.
bool DBGetColumnDataTypes(db_handle_t *hdb, const wchar_t *table, StringMap *types)
{
   const wchar_t *query =
      CatalogueQuery(hdb, L"DBGetColumnDataTypes", L"SELECT name,type,NULL FROM pragma_table_info(?)",
                     L"SELECT column_name,data_type,character_maximum_length FROM information_schema.columns WHERE "
                     L"table_catalog=current_database() AND table_schema=current_schema() AND table_name=lower(?)");
   if (query == nullptr)
      return false;
   db_result_t *result = SelectWithTexts(hdb, query, {table});
   if (result == nullptr)
      return false;
   // PostgreSQL reports unquoted names in lower case, so a lookup by the name as the caller writes
   // it needs a map that ignores case.
   types->setIgnoreCase(true);
   // A table that does not exist gives no rows, which still returns true with nothing added.
   for (int row = 0; row < DBGetNumRows(result); row++)
      types->set(DBGetFieldAsString(result, row, 0), ColumnTypeText(result, row, 1));
   DBFreeResult(result);
   return true;
}

String QuotedIdentifier(const String &name)
{
   StringBuffer quoted;
   quoted.append(L'"');
   for (size_t i = 0; i < name.length(); i++)
   {
      // A quote inside the name is doubled, or it would end the identifier early: a"b becomes
      // "a""b".
      if (name.charAt(i) == L'"')
         quoted.append(L'"');
      quoted.append(name.charAt(i));
   }
   quoted.append(L'"');
   return quoted;
}

static bool PostgresDropPrimaryKey(db_handle_t *hdb, const wchar_t *table)
{
   // PostgreSQL drops a key by its constraint name, which need not follow the default pattern, so
   // it is looked up first.
   db_result_t *result = SelectWithTexts(hdb,
                                         L"SELECT constraint_name FROM information_schema.table_constraints WHERE "
                                         L"table_catalog=current_database() AND table_schema=current_schema() AND "
                                         L"table_name=lower(?) AND constraint_type='PRIMARY KEY'",
                                         {table});
   if (result == nullptr)
      return false;
   // A table without a key counts as success, so the call can be repeated.
   bool success = true;
   if (DBGetNumRows(result) > 0)
   {
      String constraint = DBGetFieldAsString(result, 0, 0);
      // The constraint name comes from the catalogue in its exact case and must be quoted to keep
      // it. The table name stays unquoted, so it folds to lower case just as lower(?) did in the
      // lookup.
      success = DBQuery(hdb, String::format(L"ALTER TABLE %ls DROP CONSTRAINT %ls", table, QuotedIdentifier(constraint).cstr()));
   }
   DBFreeResult(result);
   return success;
}

bool DBDropPrimaryKey(db_handle_t *hdb, const wchar_t *table)
{
   if (!IsValidIdentifier(table))
      return Refuse(L"DBDropPrimaryKey", L"invalid table name");
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         // Order 0 means not part of the key. With every column at 0 the new table is created
         // without a PRIMARY KEY clause, and therefore also without WITHOUT ROWID.
         return SQLiteRebuildTable(hdb, table, [](std::vector<TableColumn> &columns) {
            for (TableColumn &c : columns)
               c.primaryKeyOrder = 0;
            return true;
         });
      case Engine::PostgreSQL:
         return PostgresDropPrimaryKey(hdb, table);
      default:
         return Unsupported(L"DBDropPrimaryKey");
   }
}

static bool SetPrimaryKeyColumns(std::vector<TableColumn> &columns, const wchar_t *keyColumns)
{
   // The old key is cleared first, or a column missing from the new list would keep its position
   // and stay in the key.
   for (TableColumn &c : columns)
      c.primaryKeyOrder = 0;
   StringList keys = String(keyColumns).split(L",", true);
   for (int i = 0; i < keys.size(); i++)
   {
      auto match = std::find_if(columns.begin(), columns.end(), [&](const TableColumn &c) { return c.name.equalsIgnoreCase(keys.get(i)); });
      // The rebuild runs this callback before it opens its transaction, so an unknown column ends
      // the change with the table untouched.
      if (match == columns.end())
         return false;
      // Key positions count from 1 in the order given: "b,a" makes b first and a second, whatever
      // their order in the table.
      match->primaryKeyOrder = i + 1;
   }
   return true;
}

bool DBAddPrimaryKey(db_handle_t *hdb, const wchar_t *table, const wchar_t *columns)
{
   if (!IsValidIdentifier(table) || !IsValidIdentifierList(columns))
      return Refuse(L"DBAddPrimaryKey", L"invalid table or column name");
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         return SQLiteRebuildTable(hdb, table, [columns](std::vector<TableColumn> &list) { return SetPrimaryKeyColumns(list, columns); });
      case Engine::PostgreSQL:
         return DBQuery(hdb, String::format(L"ALTER TABLE %ls ADD PRIMARY KEY (%ls)", table, columns));
      default:
         return Unsupported(L"DBAddPrimaryKey");
   }
}

static bool SQLiteStoreInKeyOrder(db_handle_t *hdb, const wchar_t *table)
{
   switch (SQLiteKeyOrderOf(hdb, table))
   {
      // A table already in key order is left alone, which saves copying all its rows.
      case KeyOrder::Yes:
         return true;
      case KeyOrder::No:
         return SQLiteRebuildTable(hdb, table, [](std::vector<TableColumn> &columns) {
            // The columns stay as they are; the callback just refuses a table without a primary
            // key, which SQLite cannot store WITHOUT ROWID.
            return std::any_of(columns.begin(), columns.end(), [](const TableColumn &c) { return c.primaryKeyOrder > 0; });
         }, true);
      default:
         // A table that does not exist also ends here, since the catalogue then has no row for it.
         ovlog_write_tag(OVLOG_ERROR, L"db", L"Cannot store table %ls in key order: the catalogue does not say how it is stored now", table);
         return false;
   }
}

bool DBStoreInKeyOrder(db_handle_t *hdb, const wchar_t *table)
{
   if (!IsValidIdentifier(table))
      return Refuse(L"DBStoreInKeyOrder", L"invalid table name");
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         return SQLiteStoreInKeyOrder(hdb, table);
      case Engine::PostgreSQL:
         // PostgreSQL has no such table form, so there is nothing to change and callers can treat
         // both engines alike.
         return true;
      default:
         return Unsupported(L"DBStoreInKeyOrder");
   }
}

const wchar_t *DBKeyOrderClause(int syntax)
{
   // The leading space lets the clause follow the closing parenthesis directly, and the empty text
   // lets callers append it for any syntax.
   return (syntax == DB_SYNTAX_SQLITE) ? L" WITHOUT ROWID" : L"";
}

bool DBDropIndex(db_handle_t *hdb, const wchar_t *table, const wchar_t *index)
{
   if (!IsValidIdentifier(table) || !IsValidIdentifier(index))
      return Refuse(L"DBDropIndex", L"invalid table or index name");
   if (EngineOf(hdb) == Engine::Other)
      return Unsupported(L"DBDropIndex");
   // Both engines find an index by its own name within the schema, so the statement does not
   // mention the table.
   return DBQuery(hdb, String::format(L"DROP INDEX %ls", index));
}

bool DBRenameTable(db_handle_t *hdb, const wchar_t *oldName, const wchar_t *newName)
{
   if (!IsValidIdentifier(oldName) || !IsValidIdentifier(newName))
      return Refuse(L"DBRenameTable", L"invalid table name");
   if (EngineOf(hdb) == Engine::Other)
      return Unsupported(L"DBRenameTable");
   return DBQuery(hdb, String::format(L"ALTER TABLE %ls RENAME TO %ls", oldName, newName));
}

bool DBRenameColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *oldName, const wchar_t *newName)
{
   if (!IsValidIdentifier(table) || !IsValidIdentifier(oldName) || !IsValidIdentifier(newName))
      return Refuse(L"DBRenameColumn", L"invalid table or column name");
   if (EngineOf(hdb) == Engine::Other)
      return Unsupported(L"DBRenameColumn");
   return DBQuery(hdb, String::format(L"ALTER TABLE %ls RENAME COLUMN %ls TO %ls", table, oldName, newName));
}

// Applies change to the named column; false when the table has no such column.
static bool ChangeColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, const std::function<void(TableColumn &)> &change)
{
   return SQLiteRebuildTable(hdb, table, [&](std::vector<TableColumn> &columns) {
      for (TableColumn &c : columns)
      {
         if (c.name.equalsIgnoreCase(column))
         {
            // The search stops at the first match. If no column matches, the callback returns
            // false and no rebuild takes place.
            change(c);
            return true;
         }
      }
      return false;
   });
}

bool DBResizeColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *column, int newSize, bool nullable)
{
   if (!IsValidIdentifier(table) || !IsValidIdentifier(column) || newSize <= 0)
      return Refuse(L"DBResizeColumn", L"invalid table, column or size");
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         // Key, default and NOT NULL carry over unchanged. SQLite does not enforce the length, so
         // longer values survive the copy, while PostgreSQL refuses to shrink a column below a
         // value it holds.
         return ChangeColumn(hdb, table, column, [newSize](TableColumn &c) { c.type = String::format(L"varchar(%d)", newSize); });
      case Engine::PostgreSQL:
         return DBQuery(hdb, String::format(L"ALTER TABLE %ls ALTER COLUMN %ls TYPE varchar(%d)", table, column, newSize));
      default:
         return Unsupported(L"DBResizeColumn");
   }
}

static bool SetNotNull(db_handle_t *hdb, const wchar_t *operation, const wchar_t *table, const wchar_t *column, bool notNull)
{
   if (!IsValidIdentifier(table) || !IsValidIdentifier(column))
      return Refuse(operation, L"invalid table or column name");
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         // Setting NOT NULL on a column that holds NULLs makes the copy into the new table fail,
         // and the rebuild is then rolled back.
         return ChangeColumn(hdb, table, column, [notNull](TableColumn &c) { c.notNull = notNull; });
      case Engine::PostgreSQL:
         return DBQuery(hdb, String::format(L"ALTER TABLE %ls ALTER COLUMN %ls %ls NOT NULL", table, column, notNull ? L"SET" : L"DROP"));
      default:
         return Unsupported(operation);
   }
}

bool DBSetNotNullConstraint(db_handle_t *hdb, const wchar_t *table, const wchar_t *column)
{
   // The public name is passed along so that a refusal is logged under the function that was
   // called.
   return SetNotNull(hdb, L"DBSetNotNullConstraint", table, column, true);
}

bool DBRemoveNotNullConstraint(db_handle_t *hdb, const wchar_t *table, const wchar_t *column)
{
   return SetNotNull(hdb, L"DBRemoveNotNullConstraint", table, column, false);
}

bool DBDropColumn(db_handle_t *hdb, const wchar_t *table, const wchar_t *column)
{
   if (!IsValidIdentifier(table) || !IsValidIdentifier(column))
      return Refuse(L"DBDropColumn", L"invalid table or column name");
   if (EngineOf(hdb) == Engine::Other)
      return Unsupported(L"DBDropColumn");
   return DBQuery(hdb, String::format(L"ALTER TABLE %ls DROP COLUMN %ls", table, column));
}

static bool SQLiteAlterTable(db_handle_t *hdb, const wchar_t *table, const std::vector<DBColumnForm> &forms, const wchar_t *primaryKey)
{
   // All column changes and the key go into one rebuild, so the rows are copied for the whole set
   // together and either all of it takes effect or none.
   return SQLiteRebuildTable(hdb, table, [&](std::vector<TableColumn> &columns) {
      for (const DBColumnForm &form : forms)
      {
         auto match = std::find_if(columns.begin(), columns.end(), [&](const TableColumn &c) { return c.name.equalsIgnoreCase(form.column); });
         if (match == columns.end())
            return false;
         match->type = form.type;
         match->notNull = form.notNull;
         // The conversion is an SQL expression selected in place of the column during the copy;
         // when it is empty the column is copied as it is.
         match->source = form.conversion;
      }
      // primaryKey has three meanings: null keeps the present key, an empty text removes it, and a
      // list of columns replaces it.
      if ((primaryKey != nullptr) && (*primaryKey == 0))
         for (TableColumn &c : columns)
            c.primaryKeyOrder = 0;
      return (primaryKey == nullptr) || (*primaryKey == 0) || SetPrimaryKeyColumns(columns, primaryKey);
   });
}

static bool PostgresAlterTable(db_handle_t *hdb, const wchar_t *table, const std::vector<DBColumnForm> &forms, const wchar_t *primaryKey)
{
   // The old key goes first because PostgreSQL refuses DROP NOT NULL on a column that is still
   // part of the primary key.
   if ((primaryKey != nullptr) && !PostgresDropPrimaryKey(hdb, table))
      return false;
   StringBuffer query(L"ALTER TABLE ");
   query.append(table);
   for (size_t i = 0; i < forms.size(); i++)
   {
      const DBColumnForm &form = forms[i];
      // Every form adds its actions to the same statement. For column a, type bigint and notNull
      // set, it reads ALTER TABLE t ALTER COLUMN a TYPE bigint, ALTER COLUMN a SET NOT NULL.
      query.append((i > 0) ? L", " : L" ").append(L"ALTER COLUMN ").append(form.column).append(L" TYPE ").append(form.type);
      // USING is needed where PostgreSQL has no automatic conversion between the types, as from
      // varchar to integer.
      if (!form.conversion.isEmpty())
         query.append(L" USING ").append(form.conversion);
      query.append(L", ALTER COLUMN ").append(form.column).append(form.notNull ? L" SET NOT NULL" : L" DROP NOT NULL");
   }
   // Without forms the text would be a bare ALTER TABLE with no action, which is a syntax error,
   // so a change of the key alone skips it.
   if (!forms.empty() && !DBQuery(hdb, query))
      return false;
   // The new key is added after the type changes, so it is built on the columns in their final
   // form.
   return (primaryKey == nullptr) || (*primaryKey == 0) ||
          DBQuery(hdb, String::format(L"ALTER TABLE %ls ADD PRIMARY KEY (%ls)", table, primaryKey));
}

bool DBAlterTable(db_handle_t *hdb, const wchar_t *table, const std::vector<DBColumnForm> &columns, const wchar_t *primaryKey)
{
   // An empty key has to pass the check, as it asks for the key to be dropped.
   bool valid = IsValidIdentifier(table) && ((primaryKey == nullptr) || (*primaryKey == 0) || IsValidIdentifierList(primaryKey));
   // Type and conversion enter the statement as given; the type is checked just for being
   // non-empty, so the caller must supply valid SQL for the connected engine.
   for (const DBColumnForm &form : columns)
      valid = valid && IsValidIdentifier(form.column) && !form.type.isEmpty();
   if (!valid)
      return Refuse(L"DBAlterTable", L"invalid table, column, type or key");
   switch (EngineOf(hdb))
   {
      case Engine::SQLite:
         return SQLiteAlterTable(hdb, table, columns, primaryKey);
      case Engine::PostgreSQL:
         return PostgresAlterTable(hdb, table, columns, primaryKey);
      default:
         return Unsupported(L"DBAlterTable");
   }
}
