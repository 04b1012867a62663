// The writer of table syslog, run by the thread "SyslogWriter" as every
// log table writer runs (log-table-writer.h): one COPY a transaction on
// PostgreSQL, which keeps up with the UDP receiver where one insert a row
// did not. Records keep the ids the processor gave them; times are 64-bit
// and a refused row is logged with its id.
#include "log-table-writer.h"
#include "syslog-service.h"

#include <ovlog.h>
#include <ovtypes.h>
#include <ovunicode.h>

#include <string>

static const size_t MAX_HOST_NAME = 127;
static const size_t MAX_TAG = 48;
static const size_t MAX_PROCESS_ID = 128;
static const size_t MAX_MESSAGE_ID = 32;

static const wchar_t *TextOf(const SyslogMessage &r)
{
   return (r.getWideText() != nullptr) ? r.getWideText() : L"";
}

static const char *StructuredDataOf(const SyslogMessage &r)
{
   return (r.getStructuredData() != nullptr) ? r.getStructuredData() : "";
}

// Header texts may hold any bytes; decoding replaces what is not UTF-8, which
// PostgreSQL would refuse.
static void BindHeaderText(db_statement_t *stmt, int pos, const char *text, size_t maxLength)
{
   DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, WideStringFromUTF8String(text), DB_BIND_DYNAMIC, static_cast<int>(maxLength));
}

static void AppendHeaderText(std::string *data, const char *text, size_t maxLength)
{
   wchar_t *decoded = WideStringFromUTF8String(text);
   AppendCopyText(data, decoded, maxLength);
   MemFree(decoded);
}

static void BindSyslogRow(db_statement_t *stmt, int base, uint64_t id, const SyslogMessage &r)
{
   DBBind(stmt, base + 1, DB_SQLTYPE_BIGINT, id);
   DBBind(stmt, base + 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(r.getTimestamp()));
   DBBind(stmt, base + 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(r.getFacility()));
   DBBind(stmt, base + 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(r.getSeverity()));
   DBBind(stmt, base + 5, DB_SQLTYPE_INTEGER, r.getSourceObjectId());
   DBBind(stmt, base + 6, DB_SQLTYPE_INTEGER, r.getZoneUIN());
   BindHeaderText(stmt, base + 7, r.getHostName(), MAX_HOST_NAME);
   BindHeaderText(stmt, base + 8, r.getTag(), MAX_TAG);
   DBBind(stmt, base + 9, DB_SQLTYPE_TEXT, TextOf(r), DB_BIND_STATIC);
   BindHeaderText(stmt, base + 10, r.getProcessId(), MAX_PROCESS_ID);
   BindHeaderText(stmt, base + 11, r.getMessageId(), MAX_MESSAGE_ID);
   DBBind(stmt, base + 12, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(StructuredDataOf(r)), DB_BIND_STATIC);
}

static void AppendSyslogCopyRow(std::string *data, uint64_t id, const SyslogMessage &r)
{
   AppendCopyNumber(data, id);
   AppendCopyNumber(data, static_cast<int64_t>(r.getTimestamp()));
   AppendCopyNumber(data, static_cast<int32_t>(r.getFacility()));
   AppendCopyNumber(data, static_cast<int32_t>(r.getSeverity()));
   AppendCopyNumber(data, r.getSourceObjectId());
   AppendCopyNumber(data, r.getZoneUIN());
   AppendHeaderText(data, r.getHostName(), MAX_HOST_NAME);
   AppendHeaderText(data, r.getTag(), MAX_TAG);
   AppendCopyText(data, TextOf(r), 0);
   AppendHeaderText(data, r.getProcessId(), MAX_PROCESS_ID);
   AppendHeaderText(data, r.getMessageId(), MAX_MESSAGE_ID);
   DBAppendCopyValueUTF8(data, StructuredDataOf(r));
   data->push_back('\n');
}

static void ReportRefusedSyslogRow(uint64_t id, const SyslogMessage &, const wchar_t *errorText)
{
   ovlog_write_tag(OVLOG_ERROR, SYSLOG_DEBUG_TAG, L"Syslog record %llu refused by the database (%ls)", static_cast<unsigned long long>(id),
                   errorText);
}

static uint64_t SyslogRecordId(const SyslogMessage &r)
{
   return r.getId();
}

static const LogTable<SyslogMessage> s_syslogTable = {
    L"syslog",
    L"msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text,msg_procid,msg_msgid,msg_sd",
    12,
    L"(?,?,?,?,?,?,?,?,?,?,?,?)",
    L"(?,to_timestamp(?),?,?,?,?,?,?,?,?,?,?)",
    "SyslogWriter",
    L"Syslog writer thread",
    SYSLOG_DEBUG_TAG,
    nullptr,
    BindSyslogRow,
    AppendSyslogCopyRow,
    ReportRefusedSyslogRow,
    SyslogRecordId};

void SyslogWriter(SyslogQueue *queue)
{
   RunLogTableWriter(s_syslogTable, queue);
}
