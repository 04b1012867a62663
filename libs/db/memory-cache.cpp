// An in-memory SQLite database that start-up code fills with copies of
// configuration tables, so that loading reads memory instead of making many
// small round trips to the server.
#include "dbinternal.h"
#include <ovlog.h>
#include <mutex>

// Opens in-memory SQLite databases and copies tables from another connection into them. The driver
// is loaded on first use and shared by later opens, with the lock guarding its pointer. A copy
// streams rows from the source, builds the table from the column names of that result, then
// inserts the rows through one prepared statement inside a transaction. Callers open a database,
// fill it table by table and close it when done.
static std::mutex s_driverLock;
static db_driver_t *s_sqliteDriver = nullptr;

db_handle_t *DBOpenInMemoryDatabase()
{
   {
      // The check and the load happen under one lock, so two threads opening at once cannot both
      // load the driver. A failed load leaves the pointer null, and the next call tries again.
      std::lock_guard<std::mutex> lock(s_driverLock);
      if (s_sqliteDriver == nullptr)
         s_sqliteDriver = DBLoadDriver(L"sqlite", nullptr, nullptr, nullptr);
      if (s_sqliteDriver == nullptr)
         return nullptr;
   }
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   // In SQLite each plain :memory: connection is a separate, empty database, so handles share the
   // driver but no tables.
   db_handle_t *hdb = DBConnect(s_sqliteDriver, nullptr, L":memory:", nullptr, nullptr, nullptr, error);
   if (hdb == nullptr)
      ovlog_debug_tag(L"db", 3, L"Cannot open in-memory database (%ls)", error);
   return hdb;
}

// The cached tables vanish with the connection, while the driver stays loaded for the next open.
void DBCloseInMemoryDatabase(db_handle_t *hdb)
{
   DBDisconnect(hdb);
}

static bool IsIntegerColumn(const wchar_t *name, const wchar_t *const *integerColumns)
{
   // The list ends at a null pointer, and a null list means no integer columns. Case is ignored
   // because engines differ in the case of the names they report.
   for (const wchar_t *const *c = integerColumns; c != nullptr && *c != nullptr; c++)
   {
      if (wcscasecmp(name, *c) == 0)
         return true;
   }
   return false;
}

// Every column can end with a comma because the key clause always follows. Columns id and name,
// with id an integer and the key, give (id integer,name varchar,PRIMARY KEY(id)). Source rows that
// repeat a key value make the copy fail.
static bool CreateCacheTable(db_handle_t *cache, const wchar_t *table, const wchar_t *keyColumns, const std::vector<String> &names,
                             const std::vector<bool> &integer)
{
   StringBuffer sql;
   sql.append(L"CREATE TABLE ").append(table).append(L" (");
   for (size_t i = 0; i < names.size(); i++)
      sql.append(names[i]).append(integer[i] ? L" integer," : L" varchar,");
   sql.append(L"PRIMARY KEY(").append(keyColumns).append(L"))");
   return DBQuery(cache, sql);
}

// Three columns give VALUES (?,?,?). No column names are listed, so values must be bound in the
// order CreateCacheTable declared them.
static db_statement_t *PrepareCacheInsert(db_handle_t *cache, const wchar_t *table, size_t columnCount)
{
   StringBuffer sql;
   sql.append(L"INSERT INTO ").append(table).append(L" VALUES (");
   for (size_t i = 0; i < columnCount; i++)
      sql.append((i == 0) ? L"?" : L",?");
   sql.append(L')');
   return DBPrepare(cache, sql, true);
}

static bool CopyRows(db_unbuffered_result_t *rows, db_statement_t *insert, const std::vector<bool> &integer)
{
   while (DBFetch(rows))
   {
      for (size_t i = 0; i < integer.size(); i++)
      {
         // Result columns count from 0 but placeholders from 1, hence the + 1 in the binds.
         int column = static_cast<int>(i);
         // NULL is tested before the column's type, so it stays NULL in integer columns too
         // instead of being read as a number.
         if (DBIsNull(rows, column))
            DBBind(insert, column + 1, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
         else if (integer[i])
            DBBind(insert, column + 1, DB_SQLTYPE_BIGINT, DBGetFieldInt64(rows, column));
         else
            DBBind(insert, column + 1, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, DBGetFieldUTF8(rows, column, nullptr, 0), DB_BIND_DYNAMIC);
      }
      if (!DBExecute(insert))
         return false;
   }
   return true;
}

bool DBCacheTable(db_handle_t *cache, db_handle_t *source, const wchar_t *table, const wchar_t *keyColumns, const wchar_t *columns,
                  const wchar_t *const *integerColumns)
{
   // The asterisk is let through separately because it is not an identifier list.
   bool allColumns = (columns != nullptr) && (wcscmp(columns, L"*") == 0);
   if (!IsValidIdentifier(table) || !IsValidIdentifierList(keyColumns) || (!allColumns && !IsValidIdentifierList(columns)))
   {
      ovlog_debug_tag(L"db", 3, L"DBCacheTable: invalid table or column names");
      return false;
   }

   db_unbuffered_result_t *rows = DBSelectUnbuffered(source, String::format(L"SELECT %ls FROM %ls", columns, table));
   if (rows == nullptr)
      return false;
   std::vector<String> names;
   std::vector<bool> integer;
   // Names come from the result rather than the argument, so an asterisk works too. Entry i of
   // both vectors describes result column i, which CopyRows relies on.
   for (int i = 0; i < DBGetColumnCount(rows); i++)
   {
      wchar_t name[64];
      // The names go into CREATE TABLE, so they must be plain identifiers too.
      if (!DBGetColumnName(rows, i, name, countof(name)) || !IsValidIdentifier(name))
      {
         DBFreeResult(rows);
         return false;
      }
      names.push_back(name);
      integer.push_back(IsIntegerColumn(name, integerColumns));
   }

   bool success = false;
   db_statement_t *insert = nullptr;
   // The order matters: SQLite can prepare the insert only once the table exists.
   if (CreateCacheTable(cache, table, keyColumns, names, integer) && (insert = PrepareCacheInsert(cache, table, names.size())) != nullptr &&
       DBBegin(cache))
   {
      // One transaction spares a commit per row. The table is created before it begins, so a
      // failed copy rolls back the rows but leaves an empty table.
      success = CopyRows(rows, insert, integer);
      success = success ? DBCommit(cache) : (DBRollback(cache), false);
   }
   DBFreeStatement(insert);
   DBFreeResult(rows);
   return success;
}
