// Per-object data tables (idata_N, tdata_N and the hourly and daily
// aggregates) of the objects that own DCIs: finding those objects, creating
// and testing their tables per dialect, and the checker's two stages that
// create missing tables and drop those of deleted objects.
#include "checker.h"
#include <ovterminal.h>
#include <algorithm>
#include <cwctype>

namespace
{
const wchar_t *const s_targetTables[] = {
    L"nodes",     L"clusters",      L"mobile_devices",    L"access_points",      L"chassis",    L"racks",         L"sensors",
    L"resources", L"cloud_domains", L"traffic_observers", L"observation_points", L"facilities", L"power_domains", L"cooling_zones",
    L"rooms"};

struct ColumnTypes
{
   const wchar_t *timestamp;
   const wchar_t *tableValue;
   const wchar_t *bucket;
   const wchar_t *aggregate;
};

ColumnTypes TypesForSyntax()
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return {L"bigint", L"longtext", L"bigint", L"double precision"};
   case DB_SYNTAX_MSSQL:
      return {L"bigint", L"varchar(max)", L"bigint", L"float"};
   case DB_SYNTAX_ORACLE:
      return {L"number(20)", L"clob", L"number(20)", L"binary_double"};
   case DB_SYNTAX_SQLITE:
      return {L"bigint", L"varchar", L"bigint", L"real"};
   case DB_SYNTAX_DB2:
      return {L"BIGINT", L"LONG VARCHAR", L"bigint", L"double precision"};
   default:
      return {L"bigint", L"text", L"bigint", L"double precision"};
   }
}

bool ReportFailedExistenceTest(const wchar_t *table)
{
   WriteToTerminalEx(L"WARNING: call to DBIsTableExist(\"%ls\") failed\n", table);
   SetCheckAborted();
   return true;
}

void CheckMissingTables(const std::vector<uint32_t> &targets, const wchar_t *format, const wchar_t *question,
                        bool (*create)(db_handle_t *, uint32_t))
{
   for (uint32_t id : targets)
   {
      if (!CheckGuard())
         break;
      String table = String::format(format, id);
      int exists = DBIsTableExist(g_dbHandle, table);
      if (exists == -1)
      {
         ReportFailedExistenceTest(table);
      }
      else if (exists == 0)
      {
         g_dbCheckErrors++;
         String name = ObjectNameOrId(id);
         if (CheckGuard() && GetYesNoEx(question, name.cstr(), id) && create(g_dbHandle, id))
            g_dbCheckFixes++;
      }
      UpdateStageProgress(1);
   }
}

// The object id of a data table name ("idata_12", "tdata_12", "idata_1h_12"), or false for another name.
bool ParseDataTableOwner(const wchar_t *name, uint32_t *id)
{
   if (wcsncmp(name, L"idata_", 6) && wcsncmp(name, L"tdata_", 6))
      return false;
   const wchar_t *rest = name + 6;
   if (!wcsncmp(rest, L"1h_", 3) || !wcsncmp(rest, L"1d_", 3))
      rest += 3;
   if (*rest == 0)
      return false;
   for (const wchar_t *p = rest; *p != 0; p++)
   {
      if (!iswdigit(*p))
         return false;
   }
   *id = static_cast<uint32_t>(wcstoul(rest, nullptr, 10));
   return true;
}

void DropOrphanTable(const wchar_t *name, uint32_t id)
{
   if (!wcsncmp(name, L"tdata_", 6))
   {
      if (IsDataTableExist(L"tdata_rows_%u", id) && CheckGuard())
         SQLQueryFormatted(L"DROP TABLE tdata_rows_%u", id);
      if (IsDataTableExist(L"tdata_records_%u", id) && CheckGuard())
         SQLQueryFormatted(L"DROP TABLE tdata_records_%u", id);
   }
   if (CheckGuard())
      RepairWith(String::format(L"DROP TABLE %ls", name));
}

void CheckOrphanedTables(const std::vector<uint32_t> &targets)
{
   StartStage(L"Orphaned data tables", 1);
   StringList tables;
   if (!DBGetTableList(g_dbHandle, &tables))
   {
      SetCheckAborted();
      EndStage();
      return;
   }
   SetStageWorkTotal(tables.size());
   for (int i = 0; (i < tables.size()) && CheckGuard(); i++)
   {
      const wchar_t *name = tables.get(i);
      uint32_t id;
      if (ParseDataTableOwner(name, &id) && !std::binary_search(targets.begin(), targets.end(), id))
      {
         g_dbCheckErrors++;
         if (GetYesNoEx(L"Data collection table %ls belongs to deleted object and no longer in use. Delete it? (Y/N) ", name))
            DropOrphanTable(name, id);
      }
      UpdateStageProgress(1);
   }
   EndStage();
}
} // namespace

void GetDataCollectionTargets(std::vector<uint32_t> *targets)
{
   std::vector<String> queries;
   for (const wchar_t *table : s_targetTables)
   {
      int exists = DBIsTableExist(g_dbHandle, table);
      if (exists == -1)
         SetCheckAborted();
      if (exists == 1)
         queries.push_back(String::format(L"SELECT id FROM %ls", table));
   }
   queries.push_back(L"SELECT id FROM object_containers WHERE object_class=29 OR object_class=30");
   for (const String &query : queries)
   {
      db_result_t *result = SQLSelect(query);
      if (result == nullptr)
         continue;
      for (int row = 0; row < DBGetNumRows(result); row++)
         targets->push_back(DBGetFieldUInt32(result, row, 0));
      DBFreeResult(result);
   }
}

bool CreateIDataTable(db_handle_t *hdb, uint32_t id)
{
   bool created =
       (g_dbSyntax == DB_SYNTAX_ORACLE)
           ? SQLQueryFormattedEx(hdb,
                                 L"CREATE TABLE idata_%u (item_id integer not null,idata_timestamp number(20) not null,idata_value "
                                 L"varchar2(255 char) null,raw_value varchar2(255 char) null,PRIMARY KEY(item_id,idata_timestamp))",
                                 id)
           : SQLQueryFormattedEx(hdb,
                                 L"CREATE TABLE idata_%u (item_id integer not null,idata_timestamp %ls not null,idata_value "
                                 L"varchar(255) null,raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))%ls",
                                 id, (g_dbSyntax == DB_SYNTAX_DB2) ? L"BIGINT" : L"bigint", DBKeyOrderClause(g_dbSyntax));
   if (!created)
      return false;
   if ((g_dbSyntax == DB_SYNTAX_MYSQL) || (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_MSSQL))
      return SQLQueryFormattedEx(hdb, L"CREATE INDEX idx_idata_%u_timestamp_id ON idata_%u(idata_timestamp,item_id)", id, id);
   return true;
}

bool CreateTDataTable(db_handle_t *hdb, uint32_t id)
{
   ColumnTypes types = TypesForSyntax();
   return SQLQueryFormattedEx(hdb,
                              L"CREATE TABLE tdata_%u (item_id integer not null,tdata_timestamp %ls not null,tdata_value %ls null,PRIMARY "
                              L"KEY(item_id,tdata_timestamp))%ls",
                              id, types.timestamp, types.tableValue, DBKeyOrderClause(g_dbSyntax));
}

bool CreateAggregateDataTable(db_handle_t *hdb, uint32_t id, bool hourly)
{
   ColumnTypes types = TypesForSyntax();
   return SQLQueryFormattedEx(
       hdb,
       L"CREATE TABLE idata_%ls_%u (item_id integer not null,bucket_start %ls not null,min_value %ls null,max_value %ls "
       L"null,avg_value %ls null,sample_count integer not null,PRIMARY KEY(item_id,bucket_start))",
       hourly ? L"1h" : L"1d", id, types.bucket, types.aggregate, types.aggregate, types.aggregate);
}

bool IsDataTableExist(const wchar_t *format, uint32_t id)
{
   String table = String::format(format, id);
   int exists = DBIsTableExist(g_dbHandle, table);
   if (exists == -1)
      return ReportFailedExistenceTest(table);
   return exists == 1;
}

void CheckDataTables()
{
   if ((DBMgrMetaDataReadInt32(L"SingleTablePerfData", 0) != 0) || !CheckGuard())
      return;

   StartStage(L"Data tables", 1);
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   SetStageWorkTotal(static_cast<int32_t>(targets.size() * 2));
   CheckMissingTables(targets, L"idata_%u", L"Data collection table (IDATA) for object %ls [%u] not found. Create?", CreateIDataTable);
   ResetBulkYesNo();
   CheckMissingTables(targets, L"tdata_%u", L"Data collection table (TDATA) for object %ls [%u] not found. Create?", CreateTDataTable);
   EndStage();

   if (CheckGuard())
   {
      std::sort(targets.begin(), targets.end());
      CheckOrphanedTables(targets);
   }
}
