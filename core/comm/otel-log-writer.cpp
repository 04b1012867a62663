// OpenTelemetry log records as rows of `otel_log`: their columns, attributes as JSON, COPY
// rows, the refused rows counted and logged, and the writer thread that takes them.
#include "otel-log-writer.h"
#include "log-table-writer.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <jansson.h>

#include <string>

#define OTEL_WRITER_DEBUG_TAG L"otel.log"

std::atomic<uint64_t> g_otelLogNextId{0};
static std::atomic<uint64_t> s_refusedRows{0};

uint64_t GetOtelLogRefusedRowCount()
{
   return s_refusedRows;
}

// Compact JSON in UTF-8 (malloc), null without attributes.
static char *AttributesAsJson(const StringMap &attributes)
{
   if (attributes.isEmpty())
      return nullptr;
   json_t *object = json_object();
   for (const auto &entry : attributes)
   {
      char *key = UTF8StringFromWideString(entry.key);
      char *value = UTF8StringFromWideString((entry.value != nullptr) ? entry.value : L"");
      json_object_set_new(object, key, json_string(value));
      free(key);
      free(value);
   }
   char *text = json_dumps(object, JSON_COMPACT | JSON_PRESERVE_ORDER);
   json_decref(object);
   return text;
}

static void BindOtelLogRow(db_statement_t *stmt, int base, uint64_t id, const OtelLogRecord &r)
{
   DBBind(stmt, base + 1, DB_SQLTYPE_BIGINT, id);
   DBBind(stmt, base + 2, DB_SQLTYPE_BIGINT, r.timestamp);
   DBBind(stmt, base + 3, DB_SQLTYPE_BIGINT, r.originTimestamp);
   DBBind(stmt, base + 4, DB_SQLTYPE_BIGINT, r.observedTimestamp);
   DBBind(stmt, base + 5, DB_SQLTYPE_INTEGER, r.nodeId);
   DBBind(stmt, base + 6, DB_SQLTYPE_INTEGER, r.zoneUIN);
   DBBind(stmt, base + 7, DB_SQLTYPE_VARCHAR, r.serviceName, DB_BIND_STATIC, 127);
   DBBind(stmt, base + 8, DB_SQLTYPE_VARCHAR, r.scopeName, DB_BIND_STATIC, 127);
   DBBind(stmt, base + 9, DB_SQLTYPE_INTEGER, r.severityNumber);
   DBBind(stmt, base + 10, DB_SQLTYPE_VARCHAR, r.severityText, DB_BIND_STATIC, 31);
   DBBind(stmt, base + 11, DB_SQLTYPE_VARCHAR, r.traceId, DB_BIND_STATIC, 32);
   DBBind(stmt, base + 12, DB_SQLTYPE_VARCHAR, r.spanId, DB_BIND_STATIC, 16);
   DBBind(stmt, base + 13, DB_SQLTYPE_INTEGER, r.flags);
   DBBind(stmt, base + 14, DB_SQLTYPE_INTEGER, r.droppedAttributesCount);
   DBBind(stmt, base + 15, DB_SQLTYPE_TEXT, r.body, DB_BIND_STATIC);
   DBBind(stmt, base + 16, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, AttributesAsJson(r.attributes), DB_BIND_DYNAMIC);
}

static void AppendOtelLogCopyRow(std::string *data, uint64_t id, const OtelLogRecord &r)
{
   AppendCopyNumber(data, id);
   AppendCopyNumber(data, r.timestamp);
   AppendCopyNumber(data, r.originTimestamp);
   AppendCopyNumber(data, r.observedTimestamp);
   AppendCopyNumber(data, r.nodeId);
   AppendCopyNumber(data, r.zoneUIN);
   AppendCopyText(data, r.serviceName, 127);
   AppendCopyText(data, r.scopeName, 127);
   AppendCopyNumber(data, r.severityNumber);
   AppendCopyText(data, r.severityText, 31);
   AppendCopyText(data, r.traceId, 32);
   AppendCopyText(data, r.spanId, 16);
   AppendCopyNumber(data, r.flags);
   AppendCopyNumber(data, r.droppedAttributesCount);
   AppendCopyText(data, r.body, 0);
   char *attributes = AttributesAsJson(r.attributes);
   DBAppendCopyValueUTF8(data, attributes);
   free(attributes);
   data->push_back('\n');
}

static void ReportRefusedOtelLogRow(uint64_t id, const OtelLogRecord &r, const wchar_t *errorText)
{
   s_refusedRows++;
   ovlog_write_tag(OVLOG_ERROR, OTEL_WRITER_DEBUG_TAG, L"OpenTelemetry log record %llu of node %u refused by the database (%ls)",
                   static_cast<unsigned long long>(id), r.nodeId, errorText);
}

static const LogTable<OtelLogRecord> s_otelLogTable = {
    L"otel_log",
    L"id,log_timestamp,origin_timestamp,observed_timestamp,node_id,zone_uin,service_name,scope_name,severity_number,severity_text,"
    L"trace_id,span_id,flags,dropped_attributes_count,body,attributes",
    16,
    L"(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
    L"(?,ms_to_timestamptz(?),?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "OtelLogWriter",
    L"OpenTelemetry log writer",
    OTEL_WRITER_DEBUG_TAG,
    &g_otelLogNextId,
    BindOtelLogRow,
    AppendOtelLogCopyRow,
    ReportRefusedOtelLogRow,
    nullptr};

String OtelLogInsertStatement(int rows, int syntax)
{
   return LogTableInsertStatement(s_otelLogTable, rows, syntax);
}

void OtelLogWriter(OtelLogQueue *queue)
{
   RunLogTableWriter(s_otelLogTable, queue);
}
