// Conversion of a PostgreSQL database into the TimescaleDB layout: log
// tables become daily hypertables on a real timestamp column, per-object
// collected data moves into the storage-class tables (at once, or later
// while the server runs), and the continuous aggregates are built. The
// conversion is not atomic: a failure leaves what was converted so far,
// only each time column changes in one transaction.
#include "transfer.h"
#include <ovterminal.h>
#include <cstdio>

namespace
{
// One log table and how its time is held before the conversion.
struct LogTable
{
   const wchar_t *table;
   const wchar_t *timeColumn;
   const wchar_t *primaryKey;
   const wchar_t *secondTimeColumn;
   bool milliseconds;
};

const LogTable s_logTables[] = {
    {L"asset_change_log", L"operation_timestamp", L"record_id,operation_timestamp", nullptr, false},
    {L"certificate_action_log", L"operation_timestamp", L"record_id,operation_timestamp", nullptr, false},
    {L"connection_history", L"event_timestamp", L"record_id,event_timestamp", nullptr, false},
    {L"event_log", L"event_timestamp", L"event_id,event_timestamp", nullptr, false},
    {L"maintenance_journal", L"creation_time", L"record_id,creation_time", L"modification_time", false},
    {L"notification_log", L"notification_timestamp", L"id,notification_timestamp", nullptr, false},
    {L"otel_log", L"log_timestamp", L"id,log_timestamp", nullptr, true},
    {L"package_deployment_log", L"execution_time", L"job_id,execution_time", L"completion_time", false},
    {L"server_action_execution_log", L"action_timestamp", L"id,action_timestamp", nullptr, false},
    {L"snmp_trap_log", L"trap_timestamp", L"trap_id,trap_timestamp", nullptr, false},
    {L"syslog", L"msg_timestamp", L"msg_id,msg_timestamp", nullptr, false},
    {L"win_event_log", L"event_timestamp", L"id,event_timestamp", nullptr, false},
};
} // namespace

// The class tables and the server's collected-data statements convert times with these; the creation script of plain PostgreSQL
// has no need of them, so the conversion and the upgrade to millisecond timestamps bring them, in the same form, so that either
// may replace what the other made.
const wchar_t *const g_timeConversionFunctions[2] = {
    L"CREATE OR REPLACE FUNCTION ms_to_timestamptz(ms_timestamp BIGINT) RETURNS TIMESTAMPTZ AS $$     SELECT timestamptz 'epoch' + "
    L"ms_timestamp * interval '1 millisecond'; $$ LANGUAGE sql IMMUTABLE;",
    L"CREATE OR REPLACE FUNCTION timestamptz_to_ms(t timestamptz) RETURNS BIGINT AS $$     SELECT (EXTRACT(epoch FROM t) * 1000)::bigint; "
    L"$$ LANGUAGE sql IMMUTABLE;",
};

namespace
{
bool ConversionStep(const wchar_t *query)
{
   return SQLQuery(query) || g_ignoreErrors;
}

bool IsSupportedTimescaleVersion(const char *version)
{
   int major = 0, minor = 0;
   if (sscanf(version, "%d.%d.", &major, &minor) != 2)
      return false;
   return (major > 2) || ((major == 2) && (minor >= 10));
}

// Aggregates need TimescaleDB 2.10 or later; false (after saying so where there is something to say) when this one is older.
bool CheckTimescaleVersion()
{
   db_result_t *result = SQLSelect(L"SELECT extversion FROM pg_extension WHERE extname='timescaledb'");
   if (result == nullptr)
      return false;
   char version[64] = "";
   if (DBGetNumRows(result) > 0)
      DBGetFieldA(result, 0, 0, version, sizeof(version));
   DBFreeResult(result);
   if (IsSupportedTimescaleVersion(version))
      return true;
   WriteToTerminalEx(L"\033[31mTimescaleDB %hs detected; DCI data aggregation requires TimescaleDB 2.10 or later. Upgrade TimescaleDB and "
                     L"re-run ovdbmgr convert.\033[0m\n",
                     (version[0] != 0) ? version : "(unknown)");
   return false;
}

bool AbandonColumnChange()
{
   DBRollback(g_dbHandle);
   return false;
}

// Seconds or milliseconds since 1970 into a timestamptz column of the same name, in one transaction.
bool ConvertTimestampColumn(const wchar_t *table, const wchar_t *column, bool milliseconds)
{
   if (!DBBegin(g_dbHandle) && !g_ignoreErrors)
      return false;
   const String statements[] = {
       String::format(L"ALTER TABLE %ls RENAME COLUMN %ls TO conv_%ls", table, column, column),
       String::format(L"ALTER TABLE %ls ADD %ls timestamptz", table, column),
       String::format(milliseconds ? L"UPDATE %ls SET %ls = to_timestamp(conv_%ls / 1000.0)" : L"UPDATE %ls SET %ls = to_timestamp(conv_%ls)",
                      table, column, column),
       String::format(L"ALTER TABLE %ls DROP COLUMN conv_%ls", table, column),
       String::format(L"ALTER TABLE %ls ALTER COLUMN %ls SET NOT NULL", table, column),
   };
   for (const String &statement : statements)
   {
      if (!RunUnderSavepoint(statement))
         return AbandonColumnChange();
   }
   return DBCommit(g_dbHandle) || g_ignoreErrors;
}

bool ConvertLogTable(const LogTable &log)
{
   // The tables of subsystems not built yet are passed over, as export and import pass over them.
   int exists = DBIsTableExist(g_dbHandle, log.table);
   if (exists == 0)
      return true;
   if (exists == -1 && !g_ignoreErrors)
      return false;
   WriteToTerminalEx(L"Converting table \033[1m%ls\033[0m\n", log.table);
   if (!DBDropPrimaryKey(g_dbHandle, log.table) && !g_ignoreErrors)
      return false;
   if (!ConvertTimestampColumn(log.table, log.timeColumn, log.milliseconds))
      return false;
   if (log.secondTimeColumn != nullptr && !ConvertTimestampColumn(log.table, log.secondTimeColumn, false))
      return false;
   return ConversionStep(String::format(L"ALTER TABLE %ls ADD PRIMARY KEY (%ls)", log.table, log.primaryKey)) &&
          ConversionStep(String::format(L"SELECT create_hypertable('%ls', '%ls', chunk_time_interval => interval '86400 seconds', migrate_data => true)",
                              log.table, log.timeColumn));
}

bool CreateStorageClassTables()
{
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      const wchar_t *storageClass = g_storageClasses[i];
      if (!ConversionStep(String::format(L"CREATE TABLE idata_sc_%ls (item_id integer not null, idata_timestamp timestamptz not null, idata_value "
                               L"varchar(255) null, raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
                               storageClass)) ||
          !ConversionStep(String::format(L"SELECT create_hypertable('idata_sc_%ls', 'idata_timestamp', chunk_time_interval => interval '86400 seconds')",
                               storageClass)))
         return false;
   }
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      const wchar_t *storageClass = g_storageClasses[i];
      if (!ConversionStep(String::format(L"CREATE TABLE tdata_sc_%ls (item_id integer not null, tdata_timestamp timestamptz not null, tdata_value text "
                               L"null, PRIMARY KEY(item_id,tdata_timestamp))",
                               storageClass)) ||
          !ConversionStep(String::format(L"SELECT create_hypertable('tdata_sc_%ls', 'tdata_timestamp', chunk_time_interval => interval '86400 seconds')",
                               storageClass)))
         return false;
   }
   return true;
}

// The creation script of this build already holds the bookkeeping table, so only a database that lacks it gets one.
bool CreateMigrationTable()
{
   int exists = DBIsTableExist(g_dbHandle, L"dc_storage_class_migrations");
   if (exists == 1)
      return true;
   if (exists == -1 && !g_ignoreErrors)
      return false;
   return ConversionStep(L"CREATE TABLE dc_storage_class_migrations (   id integer not null,   dci_id integer not null,   dci_type char(1) not null,   "
               L"old_storage_class char(1) not null,   new_storage_class char(1) not null,   status char(1) not null,   create_time integer not "
               L"null,   start_time integer null,   end_time integer null,   last_processed_timestamp bigint null,   records_copied integer not "
               L"null,   error_message varchar(255) null,   PRIMARY KEY(id))") &&
          ConversionStep(L"CREATE INDEX idx_scm_status ON dc_storage_class_migrations(status)") &&
          ConversionStep(L"CREATE INDEX idx_scm_dci_id ON dc_storage_class_migrations(dci_id)");
}

// The per-object tables read through a connection of their own while the main one writes.
bool ConvertDataTablesOnSecondConnection()
{
   db_handle_t *source = ConnectToDatabase();
   if (source == nullptr)
      return false;
   bool success = ConvertDataTables(source);
   DBDisconnect(source);
   return success;
}

bool ReplaceSingleTablesWithViews()
{
   return ConversionStep(L"DROP TABLE idata") && ConversionStep(StorageClassUnionView(L"idata", L"idata_sc_", L"   ")) && ConversionStep(L"DROP TABLE tdata") &&
          ConversionStep(StorageClassUnionView(L"tdata", L"tdata_sc_", L"   "));
}

bool CreateAggregates()
{
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      if (!ConversionStep(HourlyAggregateDefinition(g_storageClasses[i])) || !ConversionStep(DailyAggregateDefinition(g_storageClasses[i])))
         return false;
   }
   return ConversionStep(StorageClassUnionView(L"idata_1h", L"idata_1h_sc_", L"   ")) &&
          ConversionStep(StorageClassUnionView(L"idata_1d", L"idata_1d_sc_", L"   "));
}

// The creation script of this build writes no "SingleTablePerfData" row, and a missing row reads as the per-object layout, so the
// server and later transfers would look for tables the conversion removed: the row is added where the update finds none.
bool MarkSingleTableLayout()
{
   if (!ConversionStep(L"UPDATE metadata SET var_value='1' WHERE var_name='SingleTablePerfData'"))
      return false;
   if (DBMgrMetaDataReadInt32(L"SingleTablePerfData", 0) == 1)
      return true;
   return ConversionStep(L"INSERT INTO metadata (var_name,var_value) VALUES ('SingleTablePerfData','1')");
}

bool ConvertCollectedDataTables(const wchar_t *kind, uint32_t id, db_handle_t *source)
{
   if (!IsDataTableExist(String::format(L"%ls_%%u", kind), id))
   {
      WriteToTerminalEx(L"Skipping table \033[1m%ls_%u\033[0m\n", kind, id);
      return true;
   }
   // A table whose copy failed is kept even when errors are ignored: dropping it would lose the rows not copied, and a later
   // "background-convert" can move them.
   if (!CopyDataTableToStorageClasses(source, g_dbHandle, id, kind))
      return g_ignoreErrors;
   return ConversionStep(String::format(L"DROP TABLE %ls_%u", kind, id));
}
} // namespace

bool ConvertDataTables(db_handle_t *source)
{
   if (!LoadStorageClasses(source))
      return false;
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   for (uint32_t id : targets)
   {
      if (!ConvertCollectedDataTables(L"idata", id, source) || !ConvertCollectedDataTables(L"tdata", id, source))
         return false;
   }
   return true;
}

bool ConvertToTimescale()
{
   if (!ValidateDatabase(false))
      return false;
   if (g_dbSyntax != DB_SYNTAX_PGSQL)
   {
      WriteToTerminal(L"Only PostgreSQL database can be converted to TimescaleDB database\n");
      return false;
   }
   WriteToTerminal(L"\n\n\033[1mWARNING!!!\033[0m\n");
   if (!GetYesNo(L"This operation will convert current database schema for use with TimescaleDB extension. This operation is "
                 L"irreversible.\nAre you sure?"))
      return false;
   if (!ConversionStep(L"CREATE EXTENSION IF NOT EXISTS timescaledb CASCADE"))
      return false;
   if (!CheckTimescaleVersion() && !g_ignoreErrors)
      return false;
   for (const wchar_t *function : g_timeConversionFunctions)
   {
      if (!ConversionStep(function))
         return false;
   }
   for (const LogTable &log : s_logTables)
   {
      if (!ConvertLogTable(log))
         return false;
   }
   if (!CreateStorageClassTables() || !CreateMigrationTable())
      return false;
   if (g_options.skipCollectedData)
   {
      WriteToTerminal(L"Skipping data tables migration. Data tables can be migrated while server is running by executing command "
                      L"\033[1movdbmgr background-convert\033[0m\n");
   }
   else if (!ConvertDataTablesOnSecondConnection())
   {
      return false;
   }
   if (!ReplaceSingleTablesWithViews() || !CreateAggregates() || !ConversionStep(L"UPDATE metadata SET var_value='TSDB' WHERE var_name='Syntax'") ||
       !MarkSingleTableLayout())
      return false;
   WriteToTerminal(L"Database conversion is \033[1;32mSUCCESSFUL\033[0m\n");
   return true;
}

bool BackgroundConvert()
{
   if (!ValidateDatabase(true))
      return false;
   if (g_dbSyntax != DB_SYNTAX_TSDB)
   {
      WriteToTerminal(L"Only TimescaleDB database can be processed\n");
      return false;
   }
   if (!ConvertDataTablesOnSecondConnection())
      return false;
   WriteToTerminal(L"Data tables conversion is \033[1;32mSUCCESSFUL\033[0m\n");
   return true;
}
