// The writer of table syslog, run by the thread "SyslogWriter": up to
// "DBWriter.MaxRecordsPerTransaction" records per transaction through one
// prepared insert, every value bound. On PostgreSQL a refused row aborts
// the transaction, so a batch with one is rolled back and written again
// row by row in savepoints: only the refused rows are lost, each logged
// with its id.
#include "syslog-service.h"

#include <ovcore-configvars.h>
#include <ovcore-ha.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <algorithm>
#include <memory>
#include <vector>

#define SYSLOG_COLUMNS                                                                                                                     \
   L"msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text,msg_procid,msg_msgid,msg_sd"

static const wchar_t *InsertStatement()
{
   return (g_dbSyntax == DB_SYNTAX_TSDB) ? L"INSERT INTO syslog (" SYSLOG_COLUMNS L") VALUES (?,to_timestamp(?),?,?,?,?,?,?,?,?,?,?)"
                                         : L"INSERT INTO syslog (" SYSLOG_COLUMNS L") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
}

static bool AbortsTransactionOnError()
{
   return (g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_TSDB);
}

// Header texts may hold any bytes; decoding replaces what is not UTF-8, which
// PostgreSQL would refuse.
static void BindHeaderText(db_statement_t *stmt, int pos, const char *text, int maxLength)
{
   DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, WideStringFromUTF8String(text), DB_BIND_DYNAMIC, maxLength);
}

static bool InsertRecord(db_statement_t *stmt, const SyslogMessage &r, wchar_t *errorText)
{
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, r.getId());
   DBBind(stmt, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(r.getTimestamp()));
   DBBind(stmt, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(r.getFacility()));
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(r.getSeverity()));
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, r.getSourceObjectId());
   DBBind(stmt, 6, DB_SQLTYPE_INTEGER, r.getZoneUIN());
   BindHeaderText(stmt, 7, r.getHostName(), 127);
   BindHeaderText(stmt, 8, r.getTag(), 48);
   DBBind(stmt, 9, DB_SQLTYPE_TEXT, (r.getWideText() != nullptr) ? r.getWideText() : L"", DB_BIND_STATIC);
   BindHeaderText(stmt, 10, r.getProcessId(), 128);
   BindHeaderText(stmt, 11, r.getMessageId(), 32);
   const char *sd = (r.getStructuredData() != nullptr) ? r.getStructuredData() : "";
   DBBind(stmt, 12, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(sd), DB_BIND_STATIC);
   return DBExecuteEx(stmt, errorText);
}

static void ReportRefusedRecord(const SyslogMessage &r, const wchar_t *errorText)
{
   ovlog_write_tag(OVLOG_ERROR, SYSLOG_DEBUG_TAG, L"Syslog record %llu refused by the database (%ls)",
                   static_cast<unsigned long long>(r.getId()), errorText);
}

// The batch again in a new transaction, each row in a savepoint of its own.
static void WriteRowByRow(db_handle_t *hdb, db_statement_t *stmt, const std::vector<std::unique_ptr<SyslogMessage>> &batch)
{
   DBRollback(hdb);
   DBBegin(hdb);
   for (const auto &record : batch)
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      if (!DBWriteInSavepoint(hdb, [&] { return InsertRecord(stmt, *record, errorText); }))
         ReportRefusedRecord(*record, errorText);
   }
}

// One transaction, starting with the record given; ends early when no
// record is waiting. False when the server is fenced: the transaction is
// rolled back and the writer ends.
static bool WriteBatch(SyslogQueue *queue, SyslogMessage *first, int maxRecords, bool *stop)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, InsertStatement());
   if (stmt == nullptr)
   {
      delete first;
      DBConnectionPoolReleaseConnection(hdb);
      return true;
   }
   DBBegin(hdb);
   std::vector<std::unique_ptr<SyslogMessage>> batch;
   bool aborted = false;
   for (SyslogMessage *record = first; record != nullptr;)
   {
      if (HACheckFence())
      {
         delete record;
         DBRollback(hdb);
         DBFreeStatement(stmt);
         DBConnectionPoolReleaseConnection(hdb);
         return false;
      }
      batch.emplace_back(record);
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      if (!aborted && !InsertRecord(stmt, *record, errorText))
      {
         if (AbortsTransactionOnError())
            aborted = true;
         else
            ReportRefusedRecord(*record, errorText);
      }
      if (static_cast<int>(batch.size()) >= maxRecords)
         break;
      record = queue->get();
      if (record == SyslogQueue::stopMarker())
      {
         *stop = true;
         break;
      }
   }
   if (aborted)
      WriteRowByRow(hdb, stmt, batch);
   DBCommit(hdb);
   DBFreeStatement(stmt);
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}

void SyslogWriter(SyslogQueue *queue)
{
   ThreadSetName("SyslogWriter");
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 1, L"Syslog writer thread started");
   int maxRecords = std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000), 1);
   for (bool stop = false; !stop;)
   {
      SyslogMessage *record = queue->getOrBlock();
      if (record == SyslogQueue::stopMarker())
         break;
      if (!WriteBatch(queue, record, maxRecords, &stop))
         return;
   }
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 1, L"Syslog writer thread stopped");
}
