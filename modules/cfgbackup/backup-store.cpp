// The stored side of the built-in provider: the row id counter, the four
// read operations of the interface over device_configs, and the
// housekeeper's retention, which never takes a node's newest row.
#include "cfgbackup.h"

#include <ovcore-nodes-node.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <atomic>
#include <cstring>

// The last id handed out. It is atomic so that jobs running at the same time get different ids.
static std::atomic<int64_t> s_backupId{0};

// Must succeed before the first NextBackupId call; otherwise numbering would begin at 1 and could
// meet ids already in the table. With 41 as the highest stored id, the next backup gets 42.
bool InitBackupIdCounter()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (hdb == nullptr)
      return false;
   db_result_t *result = DBSelect(hdb, L"SELECT max(id) FROM device_configs");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, CFGBACKUP_DEBUG_TAG, L"Cannot read the last device configuration backup ID");
      return false;
   }
   s_backupId.store((DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0);
   DBFreeResult(result);
   ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 3, L"Backup ID counter initialized: starting from %lld", static_cast<long long>(s_backupId.load()));
   return true;
}

int64_t NextBackupId()
{
   // fetch_add returns the value before the addition, hence the + 1. An id whose insert then fails
   // is not handed out again while the counter lives, so gaps in the stored ids are normal.
   return s_backupId.fetch_add(1) + 1;
}

DeviceBackupJobStatus OvCfgBackupGetLastJobStatus(const Node &node)
{
   // The answer for an unregistered node: job status 2, time 0 and an empty message. The value 2
   // is neither the 0 nor the 1 that RecordOutcome writes, and it is also the default below for a
   // registered node with no recorded job.
   DeviceBackupJobStatus job{DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, 2, 0, {}};
   if (!IsNodeRegisteredForCfgBackup(node))
      return job;
   job.status = DeviceBackupApiStatus::SUCCESS;
   job.jobStatus = node.getCustomAttributeAsInt32(ATTR_LAST_JOB_STATUS, 2);
   job.time = node.getCustomAttributeAsInt64(ATTR_LAST_BACKUP_TIME, 0);
   node.getCustomAttribute(ATTR_LAST_JOB_MESSAGE, job.message, 256);
   return job;
}

// Turns the stored 64 digits back into 32 bytes; hash must have room for all of them.
static void ReadHash(db_result_t *result, int row, int column, uint8_t *hash)
{
   wchar_t text[65];
   if (DBGetField(result, row, column, text, 65) == nullptr)
      text[0] = 0;
   // Cleared first, so a row without this configuration gives 32 zero bytes instead of leftover
   // memory.
   memset(hash, 0, 32);
   StrToBinW(text, hash, 32);
}

// Size is the length of the UTF-8 text in bytes without its terminator, and 0 when the field gives
// no text. The buffer is not freed here; the pointer goes on to the caller inside
// DeviceConfigBackup.
static uint8_t *ReadConfig(db_result_t *result, int column, size_t *size)
{
   char *text = DBGetFieldUTF8(result, 0, column, nullptr, 0);
   *size = (text != nullptr) ? strlen(text) : 0;
   return reinterpret_cast<uint8_t *>(text);
}

// Reads row 0 by column position, so the caller must have checked that a row exists, and the
// numbers here must follow the order in FULL_ROW_COLUMNS.
static DeviceConfigBackup ReadBackupRow(db_result_t *result)
{
   DeviceConfigBackup backup;
   backup.id = DBGetFieldInt64(result, 0, 0);
   backup.timestamp = DBGetFieldInt64(result, 0, 1);
   backup.lastCheckTime = DBGetFieldInt64(result, 0, 2);
   backup.runningConfig = ReadConfig(result, 3, &backup.runningConfigSize);
   ReadHash(result, 0, 4, backup.runningConfigHash);
   backup.startupConfig = ReadConfig(result, 5, &backup.startupConfigSize);
   ReadHash(result, 0, 6, backup.startupConfigHash);
   return backup;
}

// A macro rather than a constant, because the queries join it with neighbouring string literals at
// compile time. Adding or moving a column means renumbering ReadBackupRow.
#define FULL_ROW_COLUMNS L"id,backup_time,last_check_time,running_config,running_config_hash,startup_config,startup_config_hash"

// One full row, or status 4 when there is none.
static DeviceConfigBackupResult SelectOneBackup(const wchar_t *query, const std::function<void(db_statement_t *)> &bind)
{
   // This status stands until a row has actually been read; only then do SUCCESS and the backup
   // replace it.
   DeviceConfigBackupResult answer{DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, {}};
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (hdb == nullptr)
      return answer;
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt != nullptr)
   {
      // The caller's function sets the parameters of its own query, so it must bind every
      // placeholder there, counting from 1.
      bind(stmt);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
         {
            answer.status = DeviceBackupApiStatus::SUCCESS;
            answer.backup = ReadBackupRow(result);
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return answer;
}

DeviceConfigBackupResult OvCfgBackupGetLatestBackup(const Node &node)
{
   // The same order as in ReadPreviousRow, so the backup shown as latest is the one the next job
   // compares with. SelectOneBackup takes only the first row.
   return SelectOneBackup(L"SELECT " FULL_ROW_COLUMNS L" FROM device_configs WHERE node_id=? ORDER BY backup_time DESC,id DESC",
                          [&node](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_INTEGER, node.getId()); });
}

DeviceConfigBackupResult OvCfgBackupGetBackupById(const Node &node, int64_t backupId)
{
   // The node is part of the condition, so the id of another node's backup finds nothing.
   return SelectOneBackup(L"SELECT " FULL_ROW_COLUMNS L" FROM device_configs WHERE id=? AND node_id=?",
                          [&node, backupId](db_statement_t *stmt)
                          {
                             DBBind(stmt, 1, DB_SQLTYPE_BIGINT, backupId);
                             DBBind(stmt, 2, DB_SQLTYPE_INTEGER, node.getId());
                          });
}

// Both variants must return the same seven columns in the same order, as the list reads them by
// position. SQL Server has no length function and uses datalength instead; coalesce makes the size
// of a missing configuration 0.
static const wchar_t *BackupListQuery()
{
   if (g_dbSyntax == DB_SYNTAX_MSSQL)
      return L"SELECT id,backup_time,last_check_time,running_config_hash,startup_config_hash,coalesce(datalength(running_config),0),"
             L"coalesce(datalength(startup_config),0) FROM device_configs WHERE node_id=? ORDER BY backup_time DESC,id DESC";
   return L"SELECT id,backup_time,last_check_time,running_config_hash,startup_config_hash,coalesce(length(running_config),0),"
          L"coalesce(length(startup_config),0) FROM device_configs WHERE node_id=? ORDER BY backup_time DESC,id DESC";
}

DeviceConfigBackupListResult OvCfgBackupGetBackupList(const Node &node)
{
   // A node with no stored rows gets SUCCESS with an empty list.
   DeviceConfigBackupListResult answer{DeviceBackupApiStatus::SUCCESS, {}};
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (hdb == nullptr)
      return answer;
   db_statement_t *stmt = DBPrepare(hdb, BackupListQuery());
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, node.getId());
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         int count = DBGetNumRows(result);
         for (int i = 0; i < count; i++)
         {
            // List entries carry times, hashes and sizes only. The query does not select the
            // configuration texts, which keeps a long history cheap to list;
            // OvCfgBackupGetBackupById fetches the texts of one entry.
            DeviceConfigBackup backup;
            backup.id = DBGetFieldInt64(result, i, 0);
            backup.timestamp = DBGetFieldInt64(result, i, 1);
            backup.lastCheckTime = DBGetFieldInt64(result, i, 2);
            ReadHash(result, i, 3, backup.runningConfigHash);
            ReadHash(result, i, 4, backup.startupConfigHash);
            backup.runningConfigSize = DBGetFieldUInt32(result, i, 5);
            backup.startupConfigSize = DBGetFieldUInt32(result, i, 6);
            answer.backups.push_back(std::move(backup));
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return answer;
}

// A node's newest row stays whatever its age: a device unreachable for
// longer than the retention would otherwise lose its only backup. The
// derived table lets dialects that refuse a subquery on the target run it.
void CfgBackupHousekeeper()
{
   // The day count is widened to time_t before it is multiplied. A retention of 30 days puts the
   // cutoff 2,592,000 seconds before now.
   int32_t cutoff = static_cast<int32_t>(CfgBackupNow() - static_cast<time_t>(g_cfgBackupSettings.retentionDays) * 86400);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (hdb == nullptr)
      return;
   // Age counts from the last check, not from the backup time: a configuration stored a year ago
   // but confirmed yesterday is kept. Once a newer row exists, the older one is no longer
   // confirmed and starts to age. The highest id stands for a node's newest row, which relies on
   // NextBackupId only counting upwards.
   bool success = DBExecuteBound(hdb,
                                 L"DELETE FROM device_configs WHERE last_check_time<? AND id NOT IN "
                                 L"(SELECT id FROM (SELECT max(id) AS id FROM device_configs GROUP BY node_id) newest)",
                                 [cutoff](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_INTEGER, cutoff); });
   DBConnectionPoolReleaseConnection(hdb);
   if (success)
      ovlog_debug_tag(CFGBACKUP_DEBUG_TAG, 5, L"Housekeeper: cleaned up old device configuration backups (cutoff=%d days)",
                      g_cfgBackupSettings.retentionDays);
}
