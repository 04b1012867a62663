// Creation of an object's data tables in each database dialect: values, table values, and the
// hourly and daily aggregates.
#include "ovcore-datacoll-tables.h"

#include "../kernel/pooled-connection.h"

#include <ovstring.h>

#include <vector>

struct TableValueTypes
{
   const wchar_t *timestamp;
   const wchar_t *value;
};

static TableValueTypes TableValueTypesOf(int syntax)
{
   switch (syntax)
   {
      case DB_SYNTAX_MYSQL:
         return {L"bigint", L"longtext"};
      case DB_SYNTAX_MSSQL:
         return {L"bigint", L"varchar(max)"};
      case DB_SYNTAX_ORACLE:
         return {L"number(20)", L"clob"};
      case DB_SYNTAX_SQLITE:
         return {L"bigint", L"varchar"};
      case DB_SYNTAX_DB2:
         return {L"BIGINT", L"LONG VARCHAR"};
      default:
         return {L"bigint", L"text"};
   }
}

static String ValueTableStatement(int syntax, uint32_t objectId)
{
   if (syntax == DB_SYNTAX_ORACLE)
      return String::format(L"CREATE TABLE idata_%u (item_id integer not null,idata_timestamp number(20) not null,"
                            L"idata_value varchar2(255 char) null,raw_value varchar2(255 char) null,PRIMARY KEY(item_id,idata_timestamp))",
                            objectId);
   return String::format(L"CREATE TABLE idata_%u (item_id integer not null,idata_timestamp %ls not null,idata_value varchar(255) null,"
                         L"raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))%ls",
                         objectId, (syntax == DB_SYNTAX_DB2) ? L"BIGINT" : L"bigint", DBKeyOrderClause(syntax));
}

static std::vector<String> ObjectDataTableStatements(int syntax, uint32_t objectId)
{
   std::vector<String> statements;
   statements.push_back(ValueTableStatement(syntax, objectId));
   if (syntax == DB_SYNTAX_MYSQL || syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_MSSQL)
      statements.push_back(String::format(L"CREATE INDEX idx_idata_%u_timestamp_id ON idata_%u(idata_timestamp,item_id)", objectId, objectId));
   TableValueTypes types = TableValueTypesOf(syntax);
   statements.push_back(String::format(L"CREATE TABLE tdata_%u (item_id integer not null,tdata_timestamp %ls not null,tdata_value %ls null,"
                                       L"PRIMARY KEY(item_id,tdata_timestamp))%ls",
                                       objectId, types.timestamp, types.value, DBKeyOrderClause(syntax)));
   return statements;
}

static const wchar_t *AggregateValueType(int syntax)
{
   switch (syntax)
   {
      case DB_SYNTAX_MSSQL:
         return L"float";
      case DB_SYNTAX_ORACLE:
         return L"binary_double";
      case DB_SYNTAX_SQLITE:
         return L"real";
      default:
         return L"double precision";
   }
}

String AggregateTableStatement(int syntax, bool hourly, uint32_t objectId)
{
   const wchar_t *value = AggregateValueType(syntax);
   return String::format(L"CREATE TABLE idata_%ls_%u (item_id integer not null,bucket_start %ls not null,min_value %ls null,"
                         L"max_value %ls null,avg_value %ls null,sample_count integer not null,PRIMARY KEY(item_id,bucket_start))",
                         hourly ? L"1h" : L"1d", objectId, (syntax == DB_SYNTAX_ORACLE) ? L"number(20)" : L"bigint", value, value, value);
}

static bool RunAll(db_handle_t *hdb, const std::vector<String> &statements)
{
   for (const String &statement : statements)
      if (!DBQuery(hdb, statement))
         return false;
   return true;
}

// One transaction makes one schema change of the object's tables, and on
// SQLite it runs on the connection that all write transactions share, which
// therefore keeps its parsed schema instead of reading the whole schema again
// (every other connection that runs a statement next does, at a cost that
// grows with the number of tables). When a statement fails, each runs on its
// own, so a table that is there already leaves the others to be made.
void CreateObjectDataTables(uint32_t objectId)
{
   std::vector<String> statements = ObjectDataTableStatements(g_dbSyntax, objectId);
   if (DBRunInTransaction([&statements](db_handle_t *hdb) { return RunAll(hdb, statements); }))
      return;
   PooledConnection db;
   if (db.get() == nullptr)
      return;
   for (const String &statement : statements)
      DBQuery(db.get(), statement);
}
