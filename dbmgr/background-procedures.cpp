// The procedures "background-upgrade" runs, found by the version whose
// upgrade step registered them, and the two that rework every per-object
// data table: indexes, and primary keys after removing duplicate samples.
#include "dbmgr.h"
#include "background-procedures.h"
#include <ovdbmgr.h>

const wchar_t *const g_dataTableOwnerTables[] = {L"nodes", L"clusters", L"mobile_devices", L"access_points", L"chassis", L"sensors"};
const size_t g_dataTableOwnerTableCount = sizeof(g_dataTableOwnerTables) / sizeof(g_dataTableOwnerTables[0]);

namespace
{
struct ProcedureRow
{
   int32_t major;
   int32_t minor;
   BackgroundProcedure procedure;
};

const ProcedureRow s_procedures[] = {
    {52, 24, CreateDataTableIndexes},
    {52, 21, AddDataTablePrimaryKeys},
    {43, 9, ConvertMaintenanceJournalAndCertificateLog},
    {35, 2, ConvertEventSyslogTrapLogs},
    {33, 6, ConvertStorageClassTables},
    {30, 87, ConvertSingleDataTables},
    {22, 21, UpdateZoneUINs},
    {0, 411, ConvertTableDataBackground},
};

const wchar_t *const DUPLICATE_REMOVAL_MYSQL =
    L"DELETE t1 FROM %ls_%u t1 JOIN (    SELECT item_id, %ls_timestamp,            ROW_NUMBER() OVER (PARTITION BY item_id, %ls_timestamp "
    L"ORDER BY item_id) AS rn     FROM %ls_%u) t2 ON t1.item_id = t2.item_id AND t1.%ls_timestamp = t2.%ls_timestamp WHERE t2.rn > 1";
const wchar_t *const DUPLICATE_REMOVAL_PGSQL =
    L"DELETE FROM %ls_%u a USING (    SELECT item_id, %ls_timestamp, MIN(ctid) as min_ctid     FROM %ls_%u     GROUP BY item_id, "
    L"%ls_timestamp     HAVING COUNT(*) > 1) b WHERE a.item_id = b.item_id   AND a.%ls_timestamp = b.%ls_timestamp   AND a.ctid > "
    L"b.min_ctid";
const wchar_t *const DUPLICATE_REMOVAL_MSSQL =
    L"WITH Duplicates AS (    SELECT *, ROW_NUMBER() OVER (PARTITION BY item_id, %ls_timestamp ORDER BY item_id) AS rn     FROM %ls_%u) "
    L"DELETE FROM Duplicates WHERE rn > 1";
const wchar_t *const DUPLICATE_REMOVAL_ORACLE =
    L"DELETE FROM %ls_%u WHERE ROWID IN (    SELECT rid FROM (        SELECT ROWID AS rid, ROW_NUMBER() OVER (PARTITION BY item_id, "
    L"%ls_timestamp ORDER BY ROWID) AS rn         FROM %ls_%u    ) WHERE rn > 1)";
const wchar_t *const DUPLICATE_REMOVAL_SQLITE =
    L"DELETE FROM %ls_%u WHERE rowid NOT IN (    SELECT MIN(rowid)     FROM %ls_%u     GROUP BY item_id, %ls_timestamp)";

// The per-object tables of every object of the owner tables, then of the
// collector and circuit containers.
bool ForEachDataTableOwner(void (*visit)(uint32_t id))
{
   std::vector<String> queries;
   for (size_t i = 0; i < g_dataTableOwnerTableCount; i++)
      queries.push_back(String::format(L"SELECT id FROM %ls", g_dataTableOwnerTables[i]));
   queries.push_back(L"SELECT id FROM object_containers WHERE object_class=29 OR object_class=30");
   for (const String &query : queries)
   {
      db_result_t *result = SQLSelect(query);
      if (result == nullptr)
      {
         if (!g_ignoreErrors)
            return false;
         continue;
      }
      for (int row = 0; row < DBGetNumRows(result); row++)
         visit(DBGetFieldUInt32(result, row, 0));
      DBFreeResult(result);
   }
   return true;
}

// Failures of these per-table statements are not counted.
void IndexDataTables(uint32_t id)
{
   if (IsDataTableExist(L"idata_%u", id))
   {
      DBDropPrimaryKey(g_dbHandle, String::format(L"idata_%u", id));
      SQLQueryFormatted(L"CREATE INDEX idx_idata_%u_id_timestamp ON idata_%u(item_id,idata_timestamp DESC)", id, id);
   }
   if (IsDataTableExist(L"tdata_%u", id))
   {
      DBDropPrimaryKey(g_dbHandle, String::format(L"tdata_%u", id));
      SQLQueryFormatted(L"CREATE INDEX idx_tdata_%u ON tdata_%u(item_id,tdata_timestamp)", id, id);
   }
}

void AddPrimaryKeys(uint32_t id)
{
   if (IsDataTableExist(L"idata_%u", id))
   {
      String table = String::format(L"idata_%u", id);
      RemoveDuplicateDataRecords(L"idata", id);
      DBDropIndex(g_dbHandle, table, String::format(L"idx_idata_%u_id_timestamp", id));
      DBAddPrimaryKey(g_dbHandle, table, L"item_id,idata_timestamp");
      DBStoreInKeyOrder(g_dbHandle, table);
   }
   if (IsDataTableExist(L"tdata_%u", id))
   {
      String table = String::format(L"tdata_%u", id);
      RemoveDuplicateDataRecords(L"tdata", id);
      DBDropIndex(g_dbHandle, table, String::format(L"idx_tdata_%u", id));
      DBAddPrimaryKey(g_dbHandle, table, L"item_id,tdata_timestamp");
      DBStoreInKeyOrder(g_dbHandle, table);
   }
}
} // namespace

BackgroundProcedure FindBackgroundProcedure(int32_t major, int32_t minor)
{
   for (const ProcedureRow &row : s_procedures)
   {
      if ((row.major == major) && (row.minor == minor))
         return row.procedure;
   }
   return nullptr;
}

bool RemoveDuplicateDataRecords(const wchar_t *prefix, uint32_t id)
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MYSQL:
      return SQLQueryFormatted(DUPLICATE_REMOVAL_MYSQL, prefix, id, prefix, prefix, prefix, id, prefix, prefix);
   case DB_SYNTAX_PGSQL:
      return SQLQueryFormatted(DUPLICATE_REMOVAL_PGSQL, prefix, id, prefix, prefix, id, prefix, prefix, prefix);
   case DB_SYNTAX_MSSQL:
      return SQLQueryFormatted(DUPLICATE_REMOVAL_MSSQL, prefix, prefix, id);
   case DB_SYNTAX_ORACLE:
      return SQLQueryFormatted(DUPLICATE_REMOVAL_ORACLE, prefix, id, prefix, prefix, id);
   case DB_SYNTAX_SQLITE:
      return SQLQueryFormatted(DUPLICATE_REMOVAL_SQLITE, prefix, id, prefix, id, prefix);
   default:
      return true;
   }
}

bool CreateDataTableIndexes()
{
   return ForEachDataTableOwner(IndexDataTables);
}

bool AddDataTablePrimaryKeys()
{
   return ForEachDataTableOwner(AddPrimaryKeys);
}
