#include "otel-log-writer.h"

#include <ovcore-configvars.h>
#include <ovcore-ha.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <jansson.h>

#include <algorithm>
#include <vector>

#define DEBUG_TAG L"otel.log"

static const int OTEL_LOG_COLUMNS = 16;

std::atomic<uint64_t> g_otelLogNextId{0};
static std::atomic<uint64_t> s_refusedRows{0};

uint64_t GetOtelLogRefusedRowCount()
{
   return s_refusedRows;
}

int OtelLogRecordsPerTransaction(int recordsPerStatement, int recordsPerTransaction)
{
   int s = std::max(recordsPerStatement, 1);
   int t = std::max(recordsPerTransaction, 1);
   if (t < s)
      return s;
   return (t + s - 1) / s * s;
}

static bool IsPostgreSQL(int syntax)
{
   return syntax == DB_SYNTAX_PGSQL || syntax == DB_SYNTAX_TSDB;
}

String OtelLogInsertStatement(int rows, int syntax)
{
   const wchar_t *row = (syntax == DB_SYNTAX_TSDB) ? L"(?,ms_to_timestamptz(?),?,?,?,?,?,?,?,?,?,?,?,?,?,?)" : L"(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
   StringBuffer query(L"INSERT INTO otel_log (id,log_timestamp,origin_timestamp,observed_timestamp,node_id,zone_uin,service_name,scope_name,"
                      L"severity_number,severity_text,trace_id,span_id,flags,dropped_attributes_count,body,attributes) VALUES ");
   for (int i = 0; i < rows; i++)
   {
      if (i > 0)
         query.append(L',');
      query.append(row);
   }
   if (IsPostgreSQL(syntax))
      query.append(L" ON CONFLICT DO NOTHING");
   return String(query);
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

struct PendingRow
{
   uint64_t id;
   OtelLogRecord *record;
};

static void BindRow(db_statement_t *stmt, int base, const PendingRow &row)
{
   const OtelLogRecord *r = row.record;
   DBBind(stmt, base + 1, DB_SQLTYPE_BIGINT, row.id);
   DBBind(stmt, base + 2, DB_SQLTYPE_BIGINT, r->timestamp);
   DBBind(stmt, base + 3, DB_SQLTYPE_BIGINT, r->originTimestamp);
   DBBind(stmt, base + 4, DB_SQLTYPE_BIGINT, r->observedTimestamp);
   DBBind(stmt, base + 5, DB_SQLTYPE_INTEGER, r->nodeId);
   DBBind(stmt, base + 6, DB_SQLTYPE_INTEGER, r->zoneUIN);
   DBBind(stmt, base + 7, DB_SQLTYPE_VARCHAR, r->serviceName, DB_BIND_STATIC, 127);
   DBBind(stmt, base + 8, DB_SQLTYPE_VARCHAR, r->scopeName, DB_BIND_STATIC, 127);
   DBBind(stmt, base + 9, DB_SQLTYPE_INTEGER, r->severityNumber);
   DBBind(stmt, base + 10, DB_SQLTYPE_VARCHAR, r->severityText, DB_BIND_STATIC, 31);
   DBBind(stmt, base + 11, DB_SQLTYPE_VARCHAR, r->traceId, DB_BIND_STATIC, 32);
   DBBind(stmt, base + 12, DB_SQLTYPE_VARCHAR, r->spanId, DB_BIND_STATIC, 16);
   DBBind(stmt, base + 13, DB_SQLTYPE_INTEGER, r->flags);
   DBBind(stmt, base + 14, DB_SQLTYPE_INTEGER, r->droppedAttributesCount);
   DBBind(stmt, base + 15, DB_SQLTYPE_TEXT, r->body, DB_BIND_STATIC);
   DBBind(stmt, base + 16, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, AttributesAsJson(r->attributes), DB_BIND_DYNAMIC);
}

static void ReportRefusedRow(const PendingRow &row, const wchar_t *errorText)
{
   s_refusedRows++;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"OpenTelemetry log record %llu of node %u refused by the database (%ls)",
                   static_cast<unsigned long long>(row.id), row.record->nodeId, errorText);
}

static void ReleaseRows(std::vector<PendingRow> *rows)
{
   for (const PendingRow &row : *rows)
      delete row.record;
   rows->clear();
}

static bool ExecuteRows(db_statement_t *stmt, const std::vector<PendingRow> &rows, wchar_t *errorText)
{
   if (stmt == nullptr)
      return false;
   for (size_t i = 0; i < rows.size(); i++)
      BindRow(stmt, static_cast<int>(i) * OTEL_LOG_COLUMNS, rows[i]);
   return DBExecuteEx(stmt, errorText);
}

// The savepoint keeps a refused row from aborting the whole transaction.
static void InsertRowsOneByOne(db_handle_t *hdb, const std::vector<PendingRow> &rows)
{
   db_statement_t *stmt = DBPrepareCached(hdb, OtelLogInsertStatement(1, g_dbSyntax).cstr());
   for (const PendingRow &row : rows)
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      DBQuery(hdb, L"SAVEPOINT otel_log_row");
      if (ExecuteRows(stmt, {row}, errorText))
         continue;
      DBQuery(hdb, L"ROLLBACK TO SAVEPOINT otel_log_row");
      ReportRefusedRow(row, errorText);
   }
   DBFreeStatement(stmt);
}

static void FlushRows(db_handle_t *hdb, std::vector<PendingRow> *rows, int recordsPerStatement)
{
   if (rows->empty())
      return;
   String query = OtelLogInsertStatement(static_cast<int>(rows->size()), g_dbSyntax);
   db_statement_t *stmt = (static_cast<int>(rows->size()) == recordsPerStatement) ? DBPrepareCached(hdb, query.cstr()) : DBPrepare(hdb, query.cstr());
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   DBQuery(hdb, L"SAVEPOINT otel_log_rows");
   if (!ExecuteRows(stmt, *rows, errorText))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Insert of %d OpenTelemetry log records failed (%ls), retrying them one by one", static_cast<int>(rows->size()),
                      errorText);
      DBQuery(hdb, L"ROLLBACK TO SAVEPOINT otel_log_rows");
      InsertRowsOneByOne(hdb, *rows);
   }
   DBFreeStatement(stmt);
   ReleaseRows(rows);
}

// What a writer does with the rows of one transaction: the batching form
// collects them into multi-row statements, the prepared form inserts each
// at once.
class RowSink
{
 public:
   virtual ~RowSink() = default;
   // False when nothing can be written on the connection.
   virtual bool begin(db_handle_t *hdb) = 0;
   virtual void add(db_handle_t *hdb, const PendingRow &row) = 0;
   virtual void finish(db_handle_t *hdb) = 0;
   virtual void discard() = 0;
};

class BatchingSink : public RowSink
{
 public:
   explicit BatchingSink(int recordsPerStatement) : m_recordsPerStatement(recordsPerStatement) {}
   bool begin(db_handle_t *hdb) override { return true; }
   void add(db_handle_t *hdb, const PendingRow &row) override
   {
      m_rows.push_back(row);
      if (static_cast<int>(m_rows.size()) == m_recordsPerStatement)
         FlushRows(hdb, &m_rows, m_recordsPerStatement);
   }
   void finish(db_handle_t *hdb) override { FlushRows(hdb, &m_rows, m_recordsPerStatement); }
   void discard() override { ReleaseRows(&m_rows); }

 private:
   int m_recordsPerStatement;
   std::vector<PendingRow> m_rows;
};

// A refused row does not abort the transaction outside PostgreSQL, so the
// rows after it are still written.
class PreparedSink : public RowSink
{
 public:
   bool begin(db_handle_t *hdb) override
   {
      m_stmt = DBPrepareCached(hdb, OtelLogInsertStatement(1, g_dbSyntax).cstr());
      return m_stmt != nullptr;
   }
   void add(db_handle_t *hdb, const PendingRow &row) override
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      if (!ExecuteRows(m_stmt, {row}, errorText))
         ReportRefusedRow(row, errorText);
      delete row.record;
   }
   void finish(db_handle_t *hdb) override { discard(); }
   void discard() override
   {
      if (m_stmt != nullptr)
         DBFreeStatement(m_stmt);
      m_stmt = nullptr;
   }

 private:
   db_statement_t *m_stmt = nullptr;
};

// One transaction of up to recordsPerTransaction records, ended early when
// no record arrives within 500 ms. False when the server is fenced: the
// transaction is rolled back and the writer ends.
static bool WriteTransaction(OtelLogQueue *queue, OtelLogRecord *first, RowSink *sink, int recordsPerTransaction, bool *stop)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (!sink->begin(hdb) || !DBBegin(hdb))
   {
      sink->discard();
      delete first;
      DBConnectionPoolReleaseConnection(hdb);
      return true;
   }
   OtelLogRecord *record = first;
   for (int count = 0;;)
   {
      if (HACheckFence())
      {
         delete record;
         sink->discard();
         DBRollback(hdb);
         DBConnectionPoolReleaseConnection(hdb);
         return false;
      }
      sink->add(hdb, PendingRow{g_otelLogNextId++, record});
      if (++count >= recordsPerTransaction)
         break;
      record = queue->getOrBlock(500);
      if (record == nullptr)
         break;
      if (OtelLogQueue::isStopMarker(record))
      {
         *stop = true;
         break;
      }
   }
   sink->finish(hdb);
   DBCommit(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}

static void RunWriter(OtelLogQueue *queue, RowSink *sink, int recordsPerTransaction)
{
   ThreadSetName("OtelLogWriter");
   ovlog_debug_tag(DEBUG_TAG, 2, L"OpenTelemetry log writer started");
   for (bool stop = false; !stop;)
   {
      OtelLogRecord *record = queue->getOrBlock();
      if (OtelLogQueue::isStopMarker(record))
         break;
      if (!WriteTransaction(queue, record, sink, recordsPerTransaction, &stop))
         return;
   }
   ovlog_debug_tag(DEBUG_TAG, 2, L"OpenTelemetry log writer stopped");
}

void OtelLogBatchingWriter(OtelLogQueue *queue)
{
   int recordsPerStatement = std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerStatement", 100), 1);
   BatchingSink sink(recordsPerStatement);
   RunWriter(queue, &sink, OtelLogRecordsPerTransaction(recordsPerStatement, ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000)));
}

void OtelLogPreparedWriter(OtelLogQueue *queue)
{
   PreparedSink sink;
   RunWriter(queue, &sink, std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000), 1));
}
