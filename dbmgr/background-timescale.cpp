// Background procedures of the TimescaleDB layout: copying the log and
// storage-class tables an upgrade step set aside back into their new form,
// and distributing the old single data tables into the storage-class tables
// page by page, dropping each copied chunk so disk use never doubles.
#include "dbmgr.h"
#include "background-procedures.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <unordered_map>

const wchar_t *const g_storageClasses[] = {L"default", L"7", L"30", L"90", L"180", L"other"};
const size_t g_storageClassCount = sizeof(g_storageClasses) / sizeof(g_storageClasses[0]);

namespace
{
bool Step(const wchar_t *query)
{
   return SQLQuery(query) || g_ignoreErrors;
}

bool CopyBack(const wchar_t *table, const wchar_t *insert, const wchar_t *drop)
{
   WriteToTerminalEx(L"Converting table \033[1m%ls\033[0m\n", table);
   return Step(insert) && Step(drop);
}

// One kind of old single table ("idata" or "tdata") and how its rows are paged and written.
struct SingleTableLayout
{
   const wchar_t *kind;
   const wchar_t *pageQuery; // last timestamp, last item, last timestamp
   const wchar_t *insertColumns;
   int pageSize;
   bool hasRawValue;
};

const SingleTableLayout s_idataLayout = {
    L"idata",
    L"SELECT item_id,idata_timestamp,idata_value,raw_value FROM idata_old WHERE (idata_timestamp=%u AND item_id>%u) OR idata_timestamp>%u "
    L"ORDER BY idata_timestamp,item_id LIMIT 10000",
    L"(item_id,idata_timestamp,idata_value,raw_value)", 10000, true};
const SingleTableLayout s_tdataLayout = {
    L"tdata",
    L"SELECT item_id,tdata_timestamp,tdata_value FROM tdata_old WHERE (tdata_timestamp=%u AND item_id>%u) OR tdata_timestamp>%u "
    L"ORDER BY tdata_timestamp,item_id LIMIT 1000",
    L"(item_id,tdata_timestamp,tdata_value)", 1000, false};

bool LoadStorageClassMap(std::unordered_map<uint32_t, int32_t> *map)
{
   for (const wchar_t *table : {L"items", L"dc_tables"})
   {
      db_result_t *result = SQLSelect(String::format(L"SELECT item_id,node_id,template_id,retention_time FROM %ls", table));
      if (result == nullptr)
         return false;
      for (int row = 0; row < DBGetNumRows(result); row++)
         (*map)[DBGetFieldUInt32(result, row, 0)] = DBGetFieldInt32(result, row, 3);
      DBFreeResult(result);
   }
   return true;
}

size_t StorageClassIndex(const std::unordered_map<uint32_t, int32_t> &map, uint32_t item)
{
   auto entry = map.find(item);
   const wchar_t *name = GetStorageClassForRetention(entry != map.end(), (entry != map.end()) ? entry->second : 0);
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      if (!wcscmp(g_storageClasses[i], name))
         return i;
   }
   return 0;
}

// Writes one page's rows into their class tables and drops the chunks read
// completely, all in one transaction.
bool WritePage(const SingleTableLayout &layout, const std::vector<StringBuffer> &rows, uint32_t completeUpTo)
{
   if (!DBBegin(g_dbHandle) && !g_ignoreErrors)
      return false;
   for (size_t i = 0; i < g_storageClassCount; i++)
   {
      if (rows[i].isEmpty())
         continue;
      String insert = String::format(L"INSERT INTO %ls_sc_%ls %ls VALUES %ls ON CONFLICT DO NOTHING", layout.kind, g_storageClasses[i],
                                     layout.insertColumns, rows[i].cstr());
      if (!RunUnderSavepoint(insert))
      {
         DBRollback(g_dbHandle);
         return false;
      }
   }
   if ((completeUpTo != 0) && !RunUnderSavepoint(String::format(L"SELECT drop_chunks(%u, '%ls_old')", completeUpTo, layout.kind)))
   {
      DBRollback(g_dbHandle);
      return false;
   }
   return DBCommit(g_dbHandle) || g_ignoreErrors;
}

bool ConvertSingleTable(const SingleTableLayout &layout, const std::unordered_map<uint32_t, int32_t> &map)
{
   WriteToTerminalEx(L"Converting table \033[1m%ls\033[0m\n", layout.kind);
   uint32_t lastTimestamp = 0, lastItem = 0;
   int total = 0;
   while (true)
   {
      db_unbuffered_result_t *result = SQLSelectUnbuffered(String::format(layout.pageQuery, lastTimestamp, lastItem, lastTimestamp));
      if (result == nullptr)
         return false;
      std::vector<StringBuffer> rows(g_storageClassCount);
      int count = 0;
      uint32_t completeUpTo = 0;
      while (DBFetch(result))
      {
         uint32_t item = DBGetFieldUInt32(result, 0);
         uint32_t timestamp = DBGetFieldUInt32(result, 1);
         if ((count > 0) && (timestamp != lastTimestamp))
            completeUpTo = lastTimestamp;
         wchar_t *value = DBGetField(result, 2, nullptr, 0);
         StringBuffer &list = rows[StorageClassIndex(map, item)];
         if (!list.isEmpty())
            list.append(L",");
         list.append(String::format(L"(%u,%u,%ls", item, timestamp, DBPrepareString(g_dbHandle, value).cstr()));
         MemFree(value);
         if (layout.hasRawValue)
         {
            wchar_t *raw = DBGetField(result, 3, nullptr, 0);
            list.append(L",");
            list.append(DBPrepareString(g_dbHandle, raw));
            MemFree(raw);
         }
         list.append(L")");
         lastTimestamp = timestamp;
         lastItem = item;
         count++;
      }
      DBFreeResult(result);
      if (!WritePage(layout, rows, completeUpTo))
         return false;
      total += count;
      WriteToTerminalEx(L"   %d records processed\n", total);
      if (count < layout.pageSize)
         break;
   }
   return Step(String::format(L"DROP TABLE %ls_old", layout.kind));
}
} // namespace

const wchar_t *GetStorageClassForRetention(bool known, int32_t retentionDays)
{
   if (!known || (retentionDays == 0))
      return L"default";
   if (retentionDays <= 7)
      return L"7";
   if (retentionDays <= 30)
      return L"30";
   if (retentionDays <= 90)
      return L"90";
   if (retentionDays <= 180)
      return L"180";
   return L"other";
}

bool ConvertMaintenanceJournalAndCertificateLog()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return true;
   return CopyBack(
              L"maintenance_journal",
              L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,description,creation_time,modification_time) "
              L"SELECT record_id,object_id,author,last_edited_by,description,to_timestamp(creation_time),to_timestamp(modification_time) "
              L"FROM maintenance_journal_v43_9",
              L"DROP TABLE maintenance_journal_v43_9 CASCADE") &&
          CopyBack(L"certificate_action_log",
                   L"INSERT INTO certificate_action_log "
                   L"(record_id,operation_timestamp,operation,user_id,node_id,node_guid,cert_type,subject,serial) "
                   L"SELECT record_id,to_timestamp(timestamp),operation,user_id,node_id,node_guid,cert_type,subject,serial FROM "
                   L"certificate_action_log_v43_9",
                   L"DROP TABLE certificate_action_log_v43_9 CASCADE");
}

bool ConvertEventSyslogTrapLogs()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return true;
   return CopyBack(L"event_log",
                   L"INSERT INTO event_log "
                   L"(event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,event_severity,"
                   L"event_message,event_tags,root_event_id,raw_data) SELECT event_id,event_code,to_timestamp(event_timestamp),origin,"
                   L"origin_timestamp,event_source,zone_uin,dci_id,event_severity,event_message,event_tags,root_event_id,raw_data FROM "
                   L"event_log_v35_2",
                   L"DROP TABLE event_log_v35_2 CASCADE") &&
          CopyBack(L"syslog",
                   L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text) "
                   L"SELECT msg_id,"
                   L"to_timestamp(msg_timestamp),facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text FROM syslog_v35_2",
                   L"DROP TABLE syslog_v35_2 CASCADE") &&
          CopyBack(L"snmp_trap_log",
                   L"INSERT INTO snmp_trap_log (trap_id,trap_timestamp,ip_addr,object_id,zone_uin,trap_oid,trap_varlist) SELECT trap_id,"
                   L"to_timestamp(trap_timestamp),ip_addr,object_id,zone_uin,trap_oid,trap_varlist FROM snmp_trap_log_v35_2",
                   L"DROP TABLE snmp_trap_log_v35_2 CASCADE");
}

bool ConvertStorageClassTables()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return true;
   for (const wchar_t *kind : {L"idata", L"tdata"})
   {
      bool idata = !wcscmp(kind, L"idata");
      for (size_t i = 0; i < g_storageClassCount; i++)
      {
         String table = String::format(L"%ls_sc_%ls", kind, g_storageClasses[i]);
         String insert =
             idata ? String::format(
                         L"INSERT INTO %ls (item_id,idata_timestamp,idata_value,raw_value) SELECT item_id,to_timestamp(idata_timestamp),"
                         L"idata_value,raw_value FROM v33_5_%ls",
                         table.cstr(), table.cstr())
                   : String::format(
                         L"INSERT INTO %ls (item_id,tdata_timestamp,tdata_value) SELECT item_id,to_timestamp(tdata_timestamp),tdata_value "
                         L"FROM v33_5_%ls",
                         table.cstr(), table.cstr());
         if (!CopyBack(table, insert, String::format(L"DROP TABLE v33_5_%ls CASCADE", table.cstr())))
            return false;
      }
   }
   return true;
}

bool ConvertSingleDataTables()
{
   if (g_dbSyntax != DB_SYNTAX_TSDB)
      return true;
   std::unordered_map<uint32_t, int32_t> map;
   if (!LoadStorageClassMap(&map))
      return false;
   return (ConvertSingleTable(s_idataLayout, map) || g_ignoreErrors) && ConvertSingleTable(s_tdataLayout, map);
}
