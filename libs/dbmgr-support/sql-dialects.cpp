// Statements that each database writes its own way: table creation with the
// MySQL table suffix, widening a column to 64 bits and index lookups.
#include "dbmgr-internal.h"
#include <ovterminal.h>

// Never null, so CreateTable can append it without a check.
static const wchar_t *s_tableSuffix = L"";

void SetTableSuffix(const wchar_t *suffix)
{
   s_tableSuffix = (suffix != nullptr) ? suffix : L"";
}

// A failed count gives false, the same as a table with rows, so DropEmptyTable never drops a table
// whose contents it could not count.
static bool IsTableEmpty(const String &table)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT count(*) FROM %ls", table.cstr()));
   if (result == nullptr)
      return false;
   bool empty = (DBGetNumRows(result) > 0) && (DBGetFieldInt32(result, 0, 0) == 0);
   DBFreeResult(result);
   return empty;
}

// An empty table left behind by an interrupted upgrade would make the create fail.
static void DropEmptyTable(const String &table)
{
   // The existence test comes first so that no count is run, and no error printed, for a table
   // that is not there. Any answer other than 1 leaves things alone.
   if (DBIsTableExist(g_dbHandle, table) != 1 || !IsTableEmpty(table))
      return;
   if (SQLQuery(String::format(L"DROP TABLE %ls", table.cstr()), false))
      WriteToTerminalEx(L"\033[33;1mWARNING:\033[0m Existing empty table \033[1m%ls\033[0m dropped\n", table.cstr());
}

// The drop is tried only for text starting with exactly "CREATE TABLE ", in capitals and with
// single spaces; anything else goes straight to execution.
bool CreateTable(const wchar_t *statement)
{
   String text(statement);
   if (text.startsWith(L"CREATE TABLE "))
   {
      // 13 is the length of "CREATE TABLE ", and the name runs up to the next space: "CREATE TABLE
      // t1 (id integer)" gives t1. A space must therefore separate the name from the bracket.
      ssize_t end = text.find(L' ', 13);
      DropEmptyTable(text.substring(13, (end == String::npos) ? -1 : end - 13));
   }

   StringBuffer query(text);
   ReplaceTypeMacros(query, true);
   // The suffix is put at the very end, so the statement must not bring its own terminator.
   if (g_dbSyntax == DB_SYNTAX_MYSQL)
      query.append(s_tableSuffix);
   return SQLQuery(query, false);
}

// Builds one of four forms: MODIFY c type for MySQL, ALTER COLUMN c TYPE type for PostgreSQL and
// TimescaleDB, ALTER COLUMN c SET DATA TYPE type for DB2, and ALTER COLUMN c type for the rest.
bool ConvertColumnToInt64(const wchar_t *table, const wchar_t *column, bool notNull)
{
   if (g_dbSyntax == DB_SYNTAX_ORACLE || g_dbSyntax == DB_SYNTAX_SQLITE)
      return true;

   StringBuffer query(L"ALTER TABLE ");
   query.append(table);
   query.append((g_dbSyntax == DB_SYNTAX_MYSQL) ? L" MODIFY " : L" ALTER COLUMN ");
   query.append(column);
   if (g_dbSyntax == DB_SYNTAX_PGSQL || g_dbSyntax == DB_SYNTAX_TSDB)
      query.append(L" TYPE ");
   else if (g_dbSyntax == DB_SYNTAX_DB2)
      query.append(L" SET DATA TYPE ");
   else
      query.append(L" ");
   query.append(GetSQLTypeName(SQL_TYPE_INT64));
   // MySQL and SQL Server restate the whole column here, so NOT NULL would be lost if it were not
   // repeated. PostgreSQL and DB2 keep the constraint when only the type changes, and their syntax
   // does not accept it at this place.
   if (notNull && (g_dbSyntax == DB_SYNTAX_MYSQL || g_dbSyntax == DB_SYNTAX_MSSQL))
      query.append(L" NOT NULL");
   return SQLQuery(query, false);
}

// Names go in as quoted literals, so a name can never change the query.
static String IndexLookupQuery(const String &table, const String &index)
{
   switch (g_dbSyntax)
   {
      // Index names are unique only within a table here, and other databases on the server may
      // hold the same table, so the schema and the table are both part of the condition.
      case DB_SYNTAX_MYSQL:
         return String::format(L"SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=%ls AND INDEX_NAME=%ls",
                               table.cstr(), index.cstr());
      // Compared exactly as given, without changing case. PostgreSQL stores unquoted names in
      // lower case, so names have to be passed in that form.
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return String::format(L"SELECT 1 FROM pg_indexes WHERE schemaname=current_schema() AND tablename=%ls AND indexname=%ls", table.cstr(),
                               index.cstr());
      case DB_SYNTAX_MSSQL:
         return String::format(L"SELECT 1 FROM sys.indexes WHERE name=%ls AND object_id=OBJECT_ID(%ls)", index.cstr(), table.cstr());
      // Oracle stores unquoted names in upper case, hence upper() on both literals.
      case DB_SYNTAX_ORACLE:
         return String::format(L"SELECT 1 FROM user_indexes WHERE table_name=upper(%ls) AND index_name=upper(%ls)", table.cstr(), index.cstr());
      case DB_SYNTAX_SQLITE:
         return String::format(L"SELECT 1 FROM sqlite_master WHERE type='index' AND upper(tbl_name)=upper(%ls) AND upper(name)=upper(%ls)",
                               table.cstr(), index.cstr());
      case DB_SYNTAX_DB2:
         return String::format(L"SELECT 1 FROM syscat.indexes WHERE tabschema=CURRENT SCHEMA AND tabname=upper(%ls) AND indname=upper(%ls)",
                               table.cstr(), index.cstr());
      // An empty query tells IsIndexExists that the syntax has no lookup.
      default:
         return String();
   }
}

// False covers a missing index, an unknown syntax and a failed query alike, so a caller cannot
// tell them apart.
bool IsIndexExists(const wchar_t *table, const wchar_t *index)
{
   String query = IndexLookupQuery(DBPrepareString(g_dbHandle, table), DBPrepareString(g_dbHandle, index));
   if (query.isEmpty())
      return false;
   db_result_t *result = SQLSelect(query);
   if (result == nullptr)
      return false;
   bool exists = DBGetNumRows(result) > 0;
   DBFreeResult(result);
   return exists;
}
