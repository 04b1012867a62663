#include "otel-log-writer.h"

#include <ovcore-configvars.h>
#include <ovcore-ha.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <jansson.h>

#include <algorithm>
#include <string>
#include <vector>

#define DEBUG_TAG L"otel.log"

// In the order of the values of a row.
#define OTEL_LOG_COLUMN_NAMES                                                                                                   \
   L"id,log_timestamp,origin_timestamp,observed_timestamp,node_id,zone_uin,service_name,scope_name,severity_number,severity_text," \
   L"trace_id,span_id,flags,dropped_attributes_count,body,attributes"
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
   StringBuffer query(L"INSERT INTO otel_log (" OTEL_LOG_COLUMN_NAMES L") VALUES ");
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

static void BindRows(db_statement_t *stmt, const PendingRow *rows, size_t count)
{
   for (size_t i = 0; i < count; i++)
      BindRow(stmt, static_cast<int>(i) * OTEL_LOG_COLUMNS, rows[i]);
}

// The connection keeps the statement of full size, which nearly every batch uses.
static db_statement_t *RowsStatement(db_handle_t *hdb, size_t count, int recordsPerStatement)
{
   String query = OtelLogInsertStatement(static_cast<int>(count), g_dbSyntax);
   return (static_cast<int>(count) == recordsPerStatement) ? DBPrepareCached(hdb, query.cstr()) : DBPrepare(hdb, query.cstr());
}

// One statement in a savepoint, so that its failure leaves the transaction
// usable; when it fails its rows are tried one by one, and a single row
// that fails is refused.
static void InsertRowsCarefully(db_handle_t *hdb, const PendingRow *rows, size_t count, int recordsPerStatement)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   bool written = DBWriteInSavepoint(hdb,
                                     [&]
                                     {
                                        db_statement_t *stmt = RowsStatement(hdb, count, recordsPerStatement);
                                        if (stmt == nullptr)
                                           return false;
                                        BindRows(stmt, rows, count);
                                        bool executed = DBExecuteEx(stmt, errorText);
                                        DBFreeStatement(stmt);
                                        return executed;
                                     });
   if (written)
      return;
   if (count == 1)
   {
      ReportRefusedRow(rows[0], errorText);
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"Insert of %d OpenTelemetry log records failed (%ls), trying them one by one", static_cast<int>(count),
                   errorText);
   for (size_t i = 0; i < count; i++)
      InsertRowsCarefully(hdb, &rows[i], 1, recordsPerStatement);
}

// A transaction PostgreSQL aborted, rolled back and written again one
// statement at a time.
static void WriteAgainCarefully(db_handle_t *hdb, std::vector<PendingRow> *rows, int recordsPerStatement, const wchar_t *errorText)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"Batch of %d OpenTelemetry log records failed (%ls), writing it again statement by statement",
                   static_cast<int>(rows->size()), errorText);
   DBRollback(hdb);
   if (!DBBegin(hdb))
   {
      for (const PendingRow &row : *rows)
         ReportRefusedRow(row, L"no transaction could be begun");
      return;
   }
   for (size_t start = 0; start < rows->size(); start += recordsPerStatement)
      InsertRowsCarefully(hdb, &(*rows)[start], std::min(rows->size() - start, static_cast<size_t>(recordsPerStatement)),
                          recordsPerStatement);
}

// What a writer does with the rows of one transaction: the copy and the
// batching forms collect them, the prepared form inserts each at once.
class RowSink
{
 public:
   virtual ~RowSink() = default;
   // False when nothing can be written on the connection.
   virtual bool begin(db_handle_t *hdb) = 0;
   virtual void add(db_handle_t *hdb, const PendingRow &row) = 0;
   virtual void finish(db_handle_t *hdb) = 0;
   virtual void discard(db_handle_t *hdb) = 0;
};

// On TimescaleDB the multi-row inserts of a transaction go out pipelined,
// without waiting for each outcome. A failure aborts the transaction, so
// the rows are kept until the end: after a failure the transaction is
// written again carefully.
class BatchingSink : public RowSink
{
 public:
   explicit BatchingSink(int recordsPerStatement) : m_recordsPerStatement(recordsPerStatement) {}
   bool begin(db_handle_t *hdb) override { return true; }
   void add(db_handle_t *hdb, const PendingRow &row) override
   {
      m_rows.push_back(row);
      if (static_cast<int>(m_rows.size() - m_sent) == m_recordsPerStatement)
         sendPipelined(hdb);
   }
   void finish(db_handle_t *hdb) override
   {
      sendPipelined(hdb);
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      bool written = endPipeline(hdb, errorText) && !m_failed;
      m_failed = false;
      if (!written)
         WriteAgainCarefully(hdb, &m_rows, m_recordsPerStatement, errorText);
      ReleaseRows(&m_rows);
   }
   void discard(db_handle_t *hdb) override
   {
      endPipeline(hdb, nullptr);
      m_failed = false;
      ReleaseRows(&m_rows);
   }

 private:
   int m_recordsPerStatement;
   std::vector<PendingRow> m_rows;
   size_t m_sent = 0;
   bool m_failed = false;
   db_statement_t *m_partialStatement = nullptr; // freed once the pipeline has ended

   void sendPipelined(db_handle_t *hdb)
   {
      size_t count = m_rows.size() - m_sent;
      if (count == 0)
         return;
      db_statement_t *stmt = RowsStatement(hdb, count, m_recordsPerStatement);
      if (stmt == nullptr)
      {
         m_failed = true;
      }
      else
      {
         BindRows(stmt, &m_rows[m_sent], count);
         m_failed = !DBExecutePipelined(stmt, nullptr) || m_failed;
         if (static_cast<int>(count) != m_recordsPerStatement)
            m_partialStatement = stmt;
      }
      m_sent = m_rows.size();
   }

   bool endPipeline(db_handle_t *hdb, wchar_t *errorText)
   {
      bool ended = (m_sent == 0) || DBEndPipeline(hdb, errorText);
      if (m_partialStatement != nullptr)
         DBFreeStatement(m_partialStatement);
      m_partialStatement = nullptr;
      m_sent = 0;
      return ended;
   }
};

static void AppendCopyRow(std::string *data, const PendingRow &row)
{
   const OtelLogRecord *r = row.record;
   auto number = [data](auto value) {
      data->append(std::to_string(value));
      data->push_back('\t');
   };
   auto text = [data](const wchar_t *value, size_t maxLength) {
      DBAppendCopyValue(data, value, maxLength);
      data->push_back('\t');
   };
   number(row.id);
   number(r->timestamp);
   number(r->originTimestamp);
   number(r->observedTimestamp);
   number(r->nodeId);
   number(r->zoneUIN);
   text(r->serviceName, 127);
   text(r->scopeName, 127);
   number(r->severityNumber);
   text(r->severityText, 31);
   text(r->traceId, 32);
   text(r->spanId, 16);
   number(r->flags);
   number(r->droppedAttributesCount);
   text(r->body, 0);
   char *attributes = AttributesAsJson(r->attributes);
   DBAppendCopyValueUTF8(data, attributes);
   free(attributes);
   data->push_back('\n');
}

// PostgreSQL takes a transaction's rows fastest as one COPY, sent a
// statement's worth of rows at a time so that the server stores them while
// the next are made. A refused row fails the whole copy, so the rows are
// kept until the end and written again carefully after a failure.
class CopySink : public RowSink
{
 public:
   explicit CopySink(int recordsPerStatement) : m_recordsPerStatement(recordsPerStatement) {}
   bool begin(db_handle_t *hdb) override { return true; }
   void add(db_handle_t *hdb, const PendingRow &row) override
   {
      m_rows.push_back(row);
      AppendCopyRow(&m_data, row);
      if (m_rows.size() % m_recordsPerStatement == 0)
         send(hdb);
   }
   void finish(db_handle_t *hdb) override
   {
      send(hdb);
      bool written = m_copying && DBCopyEnd(hdb, m_failed ? L"a row could not be sent" : nullptr, m_errorText) && !m_failed;
      m_copying = false;
      if (!written)
         WriteAgainCarefully(hdb, &m_rows, m_recordsPerStatement, m_errorText);
      discard(hdb);
   }
   void discard(db_handle_t *hdb) override
   {
      if (m_copying)
         DBCopyEnd(hdb, L"abandoned", nullptr);
      m_copying = m_failed = false;
      m_errorText[0] = 0;
      ReleaseRows(&m_rows);
      m_data.clear();
   }

 private:
   int m_recordsPerStatement;
   std::vector<PendingRow> m_rows;
   std::string m_data; // rows not sent yet
   bool m_copying = false;
   bool m_failed = false;
   wchar_t m_errorText[DBDRV_MAX_ERROR_TEXT] = L"";

   void send(db_handle_t *hdb)
   {
      if (m_failed || m_data.empty())
         return;
      if (!m_copying)
         m_copying = DBCopyBegin(hdb, L"COPY otel_log (" OTEL_LOG_COLUMN_NAMES L") FROM STDIN", m_errorText);
      m_failed = !m_copying || !DBCopyPut(hdb, m_data, m_errorText);
      m_data.clear();
   }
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
      BindRows(m_stmt, &row, 1);
      if (!DBExecuteEx(m_stmt, errorText))
         ReportRefusedRow(row, errorText);
      delete row.record;
   }
   void finish(db_handle_t *hdb) override { discard(hdb); }
   void discard(db_handle_t *hdb) override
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
      sink->discard(hdb);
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
         sink->discard(hdb);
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

// TimescaleDB writes the log time through its function, which COPY cannot call.
void OtelLogBatchingWriter(OtelLogQueue *queue)
{
   int recordsPerStatement = std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerStatement", 100), 1);
   int recordsPerTransaction = OtelLogRecordsPerTransaction(recordsPerStatement, ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000));
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      BatchingSink sink(recordsPerStatement);
      RunWriter(queue, &sink, recordsPerTransaction);
   }
   else
   {
      CopySink sink(recordsPerStatement);
      RunWriter(queue, &sink, recordsPerTransaction);
   }
}

void OtelLogPreparedWriter(OtelLogQueue *queue)
{
   PreparedSink sink;
   RunWriter(queue, &sink, std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000), 1));
}
