// The SQLite table rebuild: the engine's documented way to change what
// ALTER TABLE cannot (keys and NOT NULL). Runs in a (possibly nested)
// transaction so a failure leaves the table as it was.
#include "schema.h"
#include <ovlog.h>

static bool ReadColumns(db_handle_t *hdb, const wchar_t *table, std::vector<TableColumn> &columns)
{
   db_result_t *result = SelectWithTexts(hdb, L"SELECT name,type,\"notnull\",dflt_value,pk FROM pragma_table_info(?) ORDER BY cid", {table});
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      TableColumn c;
      c.name = DBGetFieldAsString(result, i, 0);
      c.type = DBGetFieldAsString(result, i, 1);
      c.notNull = DBGetFieldInt32(result, i, 2) != 0;
      c.hasDefault = !DBIsNull(result, i, 3);
      c.defaultValue = DBGetFieldAsString(result, i, 3);
      c.primaryKeyOrder = DBGetFieldInt32(result, i, 4);
      columns.push_back(c);
   }
   DBFreeResult(result);
   return !columns.empty();
}

static bool ReadIndexDefinitions(db_handle_t *hdb, const wchar_t *table, std::vector<String> &indexes)
{
   db_result_t *result = SelectWithTexts(hdb, L"SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL", {table});
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      indexes.push_back(DBGetFieldAsString(result, i, 0));
   DBFreeResult(result);
   return true;
}

KeyOrder SQLiteKeyOrderOf(db_handle_t *hdb, const wchar_t *table)
{
   // The pragma's own argument, where a condition on its name column would list every table of the schema first.
   db_result_t *result = SelectWithTexts(hdb, L"SELECT wr FROM pragma_table_list(?) WHERE schema='main'", {table});
   if (result == nullptr)
      return KeyOrder::Unknown;
   KeyOrder order = KeyOrder::Unknown;
   if (DBGetNumRows(result) > 0)
      order = (DBGetFieldInt32(result, 0, 0) != 0) ? KeyOrder::Yes : KeyOrder::No;
   DBFreeResult(result);
   return order;
}

// Whether the rebuilt table is to be key-ordered; false with the rebuild refused when the catalogue cannot say.
static bool DecideKeyOrder(db_handle_t *hdb, const wchar_t *table, bool requested, bool *keyOrder)
{
   KeyOrder stored = requested ? KeyOrder::Yes : SQLiteKeyOrderOf(hdb, table);
   if (stored == KeyOrder::Unknown)
   {
      ovlog_write_tag(OVLOG_ERROR, L"db", L"Cannot rebuild table %ls: the catalogue does not say whether it is stored in key order", table);
      return false;
   }
   *keyOrder = (stored == KeyOrder::Yes);
   return true;
}

// qualifiedName is quoted and may carry its schema, which SQLite leaves out of the definition it stores.
static String CreateTableStatement(const String &qualifiedName, const std::vector<TableColumn> &columns, bool keyOrder)
{
   StringBuffer sql;
   sql.append(L"CREATE TABLE ").append(qualifiedName).append(L" (");
   int keyLength = 0;
   for (size_t i = 0; i < columns.size(); i++)
   {
      const TableColumn &c = columns[i];
      if (i > 0)
         sql.append(L", ");
      sql.append(QuotedIdentifier(c.name));
      if (!c.type.isEmpty())
         sql.append(L' ').append(c.type);
      if (c.notNull)
         sql.append(L" NOT NULL");
      if (c.hasDefault)
         sql.append(L" DEFAULT ").append(c.defaultValue);
      keyLength = std::max(keyLength, c.primaryKeyOrder);
   }
   if (keyLength > 0)
   {
      sql.append(L", PRIMARY KEY (");
      for (int order = 1; order <= keyLength; order++)
      {
         for (const TableColumn &c : columns)
         {
            if (c.primaryKeyOrder == order)
               sql.append((order > 1) ? L"," : L"").append(QuotedIdentifier(c.name));
         }
      }
      sql.append(L')');
   }
   sql.append(L')');
   // SQLite refuses WITHOUT ROWID on a table without a key, so one that loses its key goes back to rowids.
   if (keyOrder && (keyLength > 0))
      sql.append(DBKeyOrderClause(DB_SYNTAX_SQLITE));
   return sql;
}

static String ColumnList(const std::vector<TableColumn> &columns)
{
   StringBuffer list;
   for (size_t i = 0; i < columns.size(); i++)
   {
      if (i > 0)
         list.append(L',');
      list.append(QuotedIdentifier(columns[i].name));
   }
   return list;
}

static String SourceList(const std::vector<TableColumn> &columns)
{
   StringBuffer list;
   for (size_t i = 0; i < columns.size(); i++)
   {
      if (i > 0)
         list.append(L',');
      list.append(columns[i].source.isEmpty() ? QuotedIdentifier(columns[i].name) : columns[i].source);
   }
   return list;
}

// The first column of the first row; -1 when the query fails.
static int32_t CountOf(db_handle_t *hdb, const String &query)
{
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return -1;
   int32_t count = DBGetFieldInt32(result, 0, 0);
   DBFreeResult(result);
   return count;
}

// SQLite's rename parses every entry of the schema, so a schema of thousands
// of tables makes each rename cost more than copying a small table twice.
// A failed count keeps the rename.
static bool FewerRowsThanSchemaEntries(db_handle_t *hdb, const String &table)
{
   int32_t entries = CountOf(hdb, L"SELECT count(*) FROM sqlite_master");
   if (entries < 0)
      return false;
   int32_t rows = CountOf(hdb, String::format(L"SELECT count(*) FROM (SELECT 1 FROM main.%ls LIMIT %d)", QuotedIdentifier(table).cstr(), entries));
   return (rows >= 0) && (rows < entries);
}

static bool CopyRows(db_handle_t *hdb, const String &into, const String &columns, const String &sources, const String &from)
{
   return DBQuery(hdb, String::format(L"INSERT INTO %ls (%ls) SELECT %ls FROM %ls", into.cstr(), columns.cstr(), sources.cstr(), from.cstr()));
}

// The new form is filled first under another name, in the connection's own
// temporary schema where the rename would cost more, then takes the table's name.
static bool CopyIntoNewTable(db_handle_t *hdb, const String &table, const std::vector<TableColumn> &columns,
                             const std::vector<String> &indexes, bool keyOrder)
{
   String original = String(L"main.") + QuotedIdentifier(table);
   String temporary = QuotedIdentifier(String(L"ovdb_rebuild_") + table);
   bool copyBack = FewerRowsThanSchemaEntries(hdb, table);
   String staging = copyBack ? String(L"temp.") + temporary : String(L"main.") + temporary;
   String columnList = ColumnList(columns);
   if (!DBQuery(hdb, CreateTableStatement(staging, columns, keyOrder)) || !CopyRows(hdb, staging, columnList, SourceList(columns), original) ||
       !DBQuery(hdb, String(L"DROP TABLE ") + original))
      return false;
   bool named = copyBack ? DBQuery(hdb, CreateTableStatement(original, columns, keyOrder)) && CopyRows(hdb, original, columnList, columnList, staging) &&
                              DBQuery(hdb, String(L"DROP TABLE ") + staging)
                         : DBQuery(hdb, String::format(L"ALTER TABLE %ls RENAME TO %ls", staging.cstr(), QuotedIdentifier(table).cstr()));
   if (!named)
      return false;
   for (const String &index : indexes)
   {
      if (!DBQuery(hdb, index))
         return false;
   }
   return true;
}

bool SQLiteRebuildTable(db_handle_t *hdb, const wchar_t *table, const std::function<bool(std::vector<TableColumn> &)> &modify,
                        bool keyOrder)
{
   LockGuardT<Mutex> lock(hdb->mutex);
   std::vector<TableColumn> columns;
   std::vector<String> indexes;
   bool keyOrdered;
   if (!ReadColumns(hdb, table, columns) || !ReadIndexDefinitions(hdb, table, indexes) ||
       !DecideKeyOrder(hdb, table, keyOrder, &keyOrdered))
      return false;
   if (!modify(columns))
   {
      ovlog_debug_tag(L"db", 3, L"Cannot rebuild table %ls: requested change does not fit its columns", table);
      return false;
   }
   // Inside a caller's transaction a failed rebuild undoes only its own work,
   // so that what the caller did before it stays.
   if (!DBBegin(hdb))
      return false;
   DBQuery(hdb, L"SAVEPOINT ovdb_rebuild");
   bool rebuilt = CopyIntoNewTable(hdb, table, columns, indexes, keyOrdered);
   if (!rebuilt)
      DBQuery(hdb, L"ROLLBACK TO SAVEPOINT ovdb_rebuild");
   DBQuery(hdb, L"RELEASE SAVEPOINT ovdb_rebuild");
   return DBCommit(hdb) && rebuilt;
}
