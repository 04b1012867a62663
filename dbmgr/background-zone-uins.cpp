// Background procedure that fills the zone of old log records from the zone
// of their source node, in batches of 2000 with a pause between them so the
// running server keeps the database.
#include "dbmgr.h"
#include "background-procedures.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovthread.h>

namespace
{
// UnsetZoneBatchQuery selects idColumn first and objectColumn second, and UpdateBatch reads them
// back by position, so that order must stay the same in both.
struct ZoneLogTable
{
   const wchar_t *table;
   const wchar_t *idColumn;
   const wchar_t *objectColumn;
};

const ZoneLogTable s_zoneLogTables[] = {
    {L"alarms", L"alarm_id", L"source_object_id"},
    {L"event_log", L"event_id", L"event_source"},
    {L"snmp_trap_log", L"trap_id", L"object_id"},
    {L"syslog", L"msg_id", L"source_object_id"},
};

// There is no offset: the same query text yields the next 2000 rows because updated rows no longer
// match the IS NULL filter.
String UnsetZoneBatchQuery(const ZoneLogTable &t)
{
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MSSQL:
      return String::format(L"SELECT TOP 2000 %ls,%ls FROM %ls WHERE zone_uin IS NULL", t.idColumn, t.objectColumn, t.table);
   case DB_SYNTAX_ORACLE:
      return String::format(L"SELECT * FROM (SELECT %ls,%ls FROM %ls WHERE zone_uin IS NULL) WHERE ROWNUM<=2000", t.idColumn,
                            t.objectColumn, t.table);
   case DB_SYNTAX_DB2:
      return String::format(L"SELECT %ls,%ls FROM %ls WHERE zone_uin IS NULL FETCH FIRST 2000 ROWS ONLY", t.idColumn, t.objectColumn,
                            t.table);
   default:
      return String::format(L"SELECT %ls,%ls FROM %ls WHERE zone_uin IS NULL LIMIT 2000", t.idColumn, t.objectColumn, t.table);
   }
}

// One batch is one transaction, so a failing row undoes this batch only and earlier ones stay
// committed. A row with record 900 and source 15 binds 15 first, for the nodes lookup, then 900
// for the WHERE clause.
bool UpdateBatch(db_statement_t *update, db_result_t *batch)
{
   DBBegin(g_dbHandle);
   for (int row = 0; row < DBGetNumRows(batch); row++)
   {
      DBBind(update, 1, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(batch, row, 1));
      DBBind(update, 2, DB_SQLTYPE_BIGINT, DBGetFieldUInt64(batch, row, 0));
      if (!SQLExecute(update))
      {
         DBRollback(g_dbHandle);
         return false;
      }
   }
   return DBCommit(g_dbHandle);
}

bool UpdateZoneUINInTable(const ZoneLogTable &t)
{
   WriteToTerminalEx(L"Updating zone UIN in table %ls...\n", t.table);
   // The test depends on the numeric order of the DB_SYNTAX constants.
   if ((g_dbSyntax < DB_SYNTAX_MYSQL) || (g_dbSyntax == DB_SYNTAX_INFORMIX) || (g_dbSyntax > DB_SYNTAX_TSDB))
   {
      WriteToTerminal(L"Internal error\n");
      return false;
   }
   // COALESCE gives zone 0 to records whose source has no row in nodes. Left NULL, they would be
   // selected again endlessly.
   db_statement_t *update =
       DBPrepare(g_dbHandle,
                 String::format(L"UPDATE %ls SET zone_uin=COALESCE((SELECT zone_guid FROM nodes WHERE nodes.id=?),0) WHERE %ls=?", t.table,
                                t.idColumn),
                 true);
   if (update == nullptr)
      return false;
   bool success = true;
   // With 5000 unset rows the passes update 2000, 2000 and 1000, then a fourth, empty select ends
   // the loop with success.
   while (true)
   {
      db_result_t *batch = SQLSelect(UnsetZoneBatchQuery(t));
      if (batch == nullptr)
      {
         success = false;
         break;
      }
      bool empty = DBGetNumRows(batch) == 0;
      bool updated = empty || UpdateBatch(update, batch);
      DBFreeResult(batch);
      if (empty || !updated)
      {
         success = updated;
         break;
      }
      ThreadSleepMs(1000);
   }
   DBFreeStatement(update);
   return success;
}
} // namespace

// A rerun after a failure continues with the rows still unset. With g_ignoreErrors set, a failing
// table does not stop the others and the result is still true.
bool UpdateZoneUINs()
{
   for (const ZoneLogTable &t : s_zoneLogTables)
   {
      if (!UpdateZoneUINInTable(t) && !g_ignoreErrors)
         return false;
   }
   // NOT NULL can be set only once no NULL values remain, hence the separate loop after the fill.
   for (const ZoneLogTable &t : s_zoneLogTables)
   {
      if (!DBSetNotNullConstraint(g_dbHandle, t.table, L"zone_uin") && !g_ignoreErrors)
         return false;
   }
   return true;
}
