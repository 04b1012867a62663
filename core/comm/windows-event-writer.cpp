// The writer of win_event_log, run by the thread "WinEvtWriter" as every
// log table writer runs (log-table-writer.h). Times are 64-bit; a refused
// row is logged with its id.
#include "log-table-writer.h"
#include "windows-event-service.h"

#include <ovlog.h>

#include <string>

// Describes win_event_log to the shared log table writer, which does the actual running. A record
// can become a row in two forms, as bound statement parameters or as a line of copy data, and both
// must give the same columns in the order of the table's column list. The text limits here serve
// both forms, so a row does not depend on the way it is written.
static const size_t WINEVT_MAX_LOG_NAME = 63;
static const size_t WINEVT_MAX_EVENT_SOURCE = 127;
static const size_t WINEVT_MAX_MESSAGE = 2000;

// A starting value only; the service raises it before it starts the writer thread.
std::atomic<uint64_t> g_winEventNextId{1};

// The base is the number of parameters before this row, so several rows can share a statement:
// base 0 fills parameters 1 to 11, base 11 fills 12 to 22.
static void BindWindowsEventRow(db_statement_t *stmt, int base, uint64_t id, const WindowsEvent &e)
{
   DBBind(stmt, base + 1, DB_SQLTYPE_BIGINT, id);
   DBBind(stmt, base + 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(e.timestamp()));
   DBBind(stmt, base + 3, DB_SQLTYPE_INTEGER, e.nodeId());
   DBBind(stmt, base + 4, DB_SQLTYPE_INTEGER, e.zoneUIN());
   DBBind(stmt, base + 5, DB_SQLTYPE_BIGINT, static_cast<int64_t>(e.originTimestamp()));
   DBBind(stmt, base + 6, DB_SQLTYPE_VARCHAR, e.logName(), DB_BIND_STATIC, WINEVT_MAX_LOG_NAME);
   DBBind(stmt, base + 7, DB_SQLTYPE_VARCHAR, e.eventSource(), DB_BIND_STATIC, WINEVT_MAX_EVENT_SOURCE);
   DBBind(stmt, base + 8, DB_SQLTYPE_INTEGER, e.severity());
   DBBind(stmt, base + 9, DB_SQLTYPE_INTEGER, e.eventCode());
   DBBind(stmt, base + 10, DB_SQLTYPE_VARCHAR, e.message().c_str(), DB_BIND_STATIC, WINEVT_MAX_MESSAGE);
   DBBind(stmt, base + 11, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(e.rawData().c_str()), DB_BIND_STATIC);
}

static void AppendWindowsEventCopyRow(std::string *data, uint64_t id, const WindowsEvent &e)
{
   AppendCopyNumber(data, id);
   AppendCopyNumber(data, static_cast<int64_t>(e.timestamp()));
   AppendCopyNumber(data, e.nodeId());
   AppendCopyNumber(data, e.zoneUIN());
   AppendCopyNumber(data, static_cast<int64_t>(e.originTimestamp()));
   AppendCopyText(data, e.logName(), WINEVT_MAX_LOG_NAME);
   AppendCopyText(data, e.eventSource(), WINEVT_MAX_EVENT_SOURCE);
   AppendCopyNumber(data, e.severity());
   AppendCopyNumber(data, e.eventCode());
   AppendCopyText(data, e.message().c_str(), WINEVT_MAX_MESSAGE);
   DBAppendCopyValueUTF8(data, e.rawData().c_str());
   // The newline ends the row, so it must follow the last column.
   data->push_back('\n');
}

static void ReportRefusedWindowsEventRow(uint64_t id, const WindowsEvent &e, const wchar_t *errorText)
{
   ovlog_write_tag(OVLOG_ERROR, WINEVT_DEBUG_TAG, L"Windows event record %llu of node %u refused by the database (%ls)",
                   static_cast<unsigned long long>(id), e.nodeId(), errorText);
}

// The column count must agree with the column list, both value lists and both row functions. The
// second value list differs only in passing parameter 2, event_timestamp, through to_timestamp;
// origin_timestamp stays a plain number.
static const LogTable<WindowsEvent> s_winEventLogTable = {
    L"win_event_log",
    L"id,event_timestamp,node_id,zone_uin,origin_timestamp,log_name,event_source,event_severity,event_code,message,raw_data",
    11,
    L"(?,?,?,?,?,?,?,?,?,?,?)",
    L"(?,to_timestamp(?),?,?,?,?,?,?,?,?,?)",
    "WinEvtWriter",
    L"Windows event writer",
    WINEVT_DEBUG_TAG,
    &g_winEventNextId,
    BindWindowsEventRow,
    AppendWindowsEventCopyRow,
    ReportRefusedWindowsEventRow,
    nullptr};

void WindowsEventWriter(WindowsEventQueue *queue)
{
   RunLogTableWriter(s_winEventLogTable, queue);
}
