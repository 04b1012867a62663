// The writers of the receivers' log tables, each run by a thread of its
// own: on PostgreSQL one COPY per transaction, on TimescaleDB pipelined
// multi-row inserts, on other databases one prepared insert per record.
// Record values are never SQL text: bound as parameters, or escaped data of
// the COPY stream. On PostgreSQL a failure aborts the transaction, so a
// failed transaction is written again statement by statement in
// savepoints, the rows of a failed statement one by one, and only the rows
// refused on their own are lost; the table reports those.
//
// Transactions hold up to "DBWriter.MaxRecordsPerTransaction" records, a
// whole number of statements of "DBWriter.MaxRecordsPerStatement" rows, and
// end early when no record is waiting: within their first 500 ms they wait
// for one, after it they take only what is queued, since a trickle of
// records would otherwise keep a transaction open, its rows unseen, until
// it is full. Ids are taken from the
// table's counter as records are written, unless the records carry their
// own. A fenced server rolls back and the writer ends.
//
// A transaction that cannot be begun or committed, or whose insert cannot
// be prepared, is tried again as the data writers try theirs
// (ovcore-kernel-writer-retry.h): its records are kept until it is committed.
// Once the shutdown has waited for the database long enough, the records
// left are dropped and their count logged as an error.
#pragma once

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-log-table-insert.h>
#include <ovcore-kernel-writer-retry.h>

#include <ovdb.h>
#include <ovlog.h>
#include <ovqueue.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What the writers know of a table and its records.
template <class Record> struct LogTable
{
   const wchar_t *name;
   const wchar_t *columns; // in the order of a row's values
   int columnCount;
   const wchar_t *row;     // a row's placeholders
   const wchar_t *tsdbRow; // the same on TimescaleDB
   const char *threadName;
   const wchar_t *writerName; // for the start and stop lines
   const wchar_t *debugTag;
   std::atomic<uint64_t> *nextId;
   // The row's values from position base + 1.
   void (*bind)(db_statement_t *stmt, int base, uint64_t id, const Record &record);
   // The row in the COPY text format, ended by a line feed.
   void (*appendCopyRow)(std::string *data, uint64_t id, const Record &record);
   void (*reportRefused)(uint64_t id, const Record &record, const wchar_t *errorText);
   // Null when rows are numbered from nextId, which makes a duplicate id a
   // row already written, skipped; else the id the record was given before
   // it was queued, and a duplicate is refused like any other bad row.
   uint64_t (*recordId)(const Record &record);
};

// max(idColumn) + 1 of the table, 0 when it is empty or cannot be read.
uint64_t NextFreeStoredLogId(const wchar_t *table, const wchar_t *idColumn);

// Records per transaction for statements of recordsPerStatement rows: at
// least one statement and a whole number of them.
int LogRecordsPerTransaction(int recordsPerStatement, int recordsPerTransaction);

// A value of a COPY row and the tab that ends it.
template <typename T> void AppendCopyNumber(std::string *row, T value)
{
   row->append(std::to_string(value));
   row->push_back('\t');
}
void AppendCopyText(std::string *row, const wchar_t *value, size_t maxLength);

template <class Record> String LogTableInsertStatement(const LogTable<Record> &table, int rows, int syntax)
{
   return LogTableInsertStatement(table.name, table.columns, table.row, table.tsdbRow, rows, syntax, table.recordId == nullptr);
}

template <class Record> struct PendingLogRow
{
   uint64_t id;
   Record *record;
};

// The rows of one attempt at a transaction, in the form of the dialect.
// The records stay their caller's, who may hand them in again after a
// failed commit.
template <class Record> class LogTableRows
{
 public:
   using Pending = PendingLogRow<Record>;

   explicit LogTableRows(const LogTable<Record> &table) : m_table(table) {}
   virtual ~LogTableRows() = default;
   // False when nothing can be written on the connection.
   virtual bool begin(db_handle_t *hdb) = 0;
   virtual void add(db_handle_t *hdb, const Pending &row) = 0;
   // False when the rows could not be written again carefully after a
   // failure, since no transaction could be begun for it.
   virtual bool finish(db_handle_t *hdb) = 0;
   virtual void discard(db_handle_t *hdb) = 0;

 protected:
   const LogTable<Record> &m_table;

   void bindRows(db_statement_t *stmt, const Pending *rows, size_t count) const
   {
      for (size_t i = 0; i < count; i++)
         m_table.bind(stmt, static_cast<int>(i) * m_table.columnCount, rows[i].id, *rows[i].record);
   }

   // The connection keeps the statement of full size, which nearly every batch uses.
   db_statement_t *rowsStatement(db_handle_t *hdb, size_t count, int recordsPerStatement) const
   {
      String query = LogTableInsertStatement(m_table, static_cast<int>(count), g_dbSyntax);
      return (static_cast<int>(count) == recordsPerStatement) ? DBPrepareCached(hdb, query.cstr()) : DBPrepare(hdb, query.cstr());
   }

   // One statement in a savepoint, so that its failure leaves the
   // transaction usable; when it fails its rows are tried one by one, and a
   // single row that fails is refused.
   void insertCarefully(db_handle_t *hdb, const Pending *rows, size_t count, int recordsPerStatement) const
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      bool written = DBWriteInSavepoint(hdb,
                                        [&]
                                        {
                                           db_statement_t *stmt = rowsStatement(hdb, count, recordsPerStatement);
                                           if (stmt == nullptr)
                                              return false;
                                           bindRows(stmt, rows, count);
                                           bool executed = DBExecuteEx(stmt, errorText);
                                           DBFreeStatement(stmt);
                                           return executed;
                                        });
      if (written)
         return;
      if (count == 1)
      {
         m_table.reportRefused(rows[0].id, *rows[0].record, errorText);
         return;
      }
      ovlog_debug_tag(m_table.debugTag, 4, L"Insert of %d rows into %ls failed (%ls), trying them one by one", static_cast<int>(count),
                      m_table.name, errorText);
      for (size_t i = 0; i < count; i++)
         insertCarefully(hdb, &rows[i], 1, recordsPerStatement);
   }

   // A transaction PostgreSQL aborted, rolled back and written again one
   // statement at a time.
   bool writeAgainCarefully(db_handle_t *hdb, const std::vector<Pending> &rows, int recordsPerStatement, const wchar_t *errorText) const
   {
      ovlog_debug_tag(m_table.debugTag, 4, L"Batch of %d rows for %ls failed (%ls), writing it again statement by statement",
                      static_cast<int>(rows.size()), m_table.name, errorText);
      DBRollback(hdb);
      if (!BeginWithRetry(hdb))
         return false;
      for (size_t start = 0; start < rows.size(); start += recordsPerStatement)
         insertCarefully(hdb, &rows[start], std::min(rows.size() - start, static_cast<size_t>(recordsPerStatement)), recordsPerStatement);
      return true;
   }
};

// On TimescaleDB the multi-row inserts of a transaction go out pipelined,
// without waiting for each outcome. A failure aborts the transaction, so
// the rows are kept until the end: after a failure the transaction is
// written again carefully.
template <class Record> class PipelinedLogTableRows : public LogTableRows<Record>
{
   using Base = LogTableRows<Record>;
   using typename Base::Pending;

 public:
   PipelinedLogTableRows(const LogTable<Record> &table, int recordsPerStatement) : Base(table), m_recordsPerStatement(recordsPerStatement)
   {
   }
   bool begin(db_handle_t *hdb) override { return true; }
   void add(db_handle_t *hdb, const Pending &row) override
   {
      m_rows.push_back(row);
      if (static_cast<int>(m_rows.size() - m_sent) == m_recordsPerStatement)
         sendPipelined(hdb);
   }
   bool finish(db_handle_t *hdb) override
   {
      sendPipelined(hdb);
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      bool written = (endPipeline(hdb, errorText) && !m_failed) || this->writeAgainCarefully(hdb, m_rows, m_recordsPerStatement, errorText);
      m_failed = false;
      m_rows.clear();
      return written;
   }
   void discard(db_handle_t *hdb) override
   {
      endPipeline(hdb, nullptr);
      m_failed = false;
      m_rows.clear();
   }

 private:
   int m_recordsPerStatement;
   std::vector<Pending> m_rows;
   size_t m_sent = 0;
   bool m_failed = false;
   db_statement_t *m_partialStatement = nullptr; // freed once the pipeline has ended

   void sendPipelined(db_handle_t *hdb)
   {
      size_t count = m_rows.size() - m_sent;
      if (count == 0)
         return;
      db_statement_t *stmt = this->rowsStatement(hdb, count, m_recordsPerStatement);
      if (stmt == nullptr)
      {
         m_failed = true;
      }
      else
      {
         this->bindRows(stmt, &m_rows[m_sent], count);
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

// PostgreSQL takes a transaction's rows fastest as one COPY, sent a
// statement's worth of rows at a time so that the server stores them while
// the next are made. A refused row fails the whole copy, so the rows are
// kept until the end and written again carefully after a failure.
template <class Record> class CopiedLogTableRows : public LogTableRows<Record>
{
   using Base = LogTableRows<Record>;
   using typename Base::Pending;

 public:
   CopiedLogTableRows(const LogTable<Record> &table, int recordsPerStatement) : Base(table), m_recordsPerStatement(recordsPerStatement) {}
   bool begin(db_handle_t *hdb) override { return true; }
   void add(db_handle_t *hdb, const Pending &row) override
   {
      m_rows.push_back(row);
      this->m_table.appendCopyRow(&m_data, row.id, *row.record);
      if (m_rows.size() % m_recordsPerStatement == 0)
         send(hdb);
   }
   bool finish(db_handle_t *hdb) override
   {
      send(hdb);
      bool copied = m_copying && DBCopyEnd(hdb, m_failed ? L"a row could not be sent" : nullptr, m_errorText) && !m_failed;
      m_copying = false;
      bool written = copied || this->writeAgainCarefully(hdb, m_rows, m_recordsPerStatement, m_errorText);
      discard(hdb);
      return written;
   }
   void discard(db_handle_t *hdb) override
   {
      if (m_copying)
         DBCopyEnd(hdb, L"abandoned", nullptr);
      m_copying = m_failed = false;
      m_errorText[0] = 0;
      m_rows.clear();
      m_data.clear();
   }

 private:
   int m_recordsPerStatement;
   std::vector<Pending> m_rows;
   std::string m_data; // rows not sent yet
   bool m_copying = false;
   bool m_failed = false;
   wchar_t m_errorText[DBDRV_MAX_ERROR_TEXT] = L"";

   void send(db_handle_t *hdb)
   {
      if (m_failed || m_data.empty())
         return;
      if (!m_copying)
      {
         StringBuffer statement(L"COPY ");
         statement.append(this->m_table.name).append(L" (").append(this->m_table.columns).append(L") FROM STDIN");
         m_copying = DBCopyBegin(hdb, statement.cstr(), m_errorText);
      }
      m_failed = !m_copying || !DBCopyPut(hdb, m_data, m_errorText);
      m_data.clear();
   }
};

// A refused row does not abort the transaction outside PostgreSQL, so the
// rows after it are still written.
template <class Record> class PreparedLogTableRows : public LogTableRows<Record>
{
   using Base = LogTableRows<Record>;
   using typename Base::Pending;

 public:
   explicit PreparedLogTableRows(const LogTable<Record> &table) : Base(table) {}
   bool begin(db_handle_t *hdb) override
   {
      m_stmt = DBPrepareCached(hdb, LogTableInsertStatement(this->m_table, 1, g_dbSyntax).cstr());
      return m_stmt != nullptr;
   }
   void add(db_handle_t *hdb, const Pending &row) override
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      this->bindRows(m_stmt, &row, 1);
      if (!DBExecuteEx(m_stmt, errorText))
         this->m_table.reportRefused(row.id, *row.record, errorText);
   }
   bool finish(db_handle_t *hdb) override
   {
      discard(hdb);
      return true;
   }
   void discard(db_handle_t *hdb) override
   {
      if (m_stmt != nullptr)
         DBFreeStatement(m_stmt);
      m_stmt = nullptr;
   }

 private:
   db_statement_t *m_stmt = nullptr;
};

// The records of one transaction, taken from the queue while the first
// attempt writes them and kept until the transaction is committed, so that
// any later attempt writes them all again.
template <class Record, class Queue> class LogTableBatch
{
 public:
   enum class Outcome
   {
      Written,
      NotPrepared, // no attempt could prepare the insert
      GaveUp,      // the shutdown's wait for the database ran out
      Fenced
   };

   LogTableBatch(const LogTable<Record> &table, Queue *queue, LogTableRows<Record> *rows, Record *first, int limit)
       : m_table(table), m_queue(queue), m_rows(rows), m_limit(static_cast<size_t>(limit))
   {
      keep(first);
   }
   ~LogTableBatch()
   {
      for (const PendingLogRow<Record> &row : m_taken)
         delete row.record;
   }
   LogTableBatch(const LogTableBatch &) = delete;
   LogTableBatch &operator=(const LogTableBatch &) = delete;

   Outcome write()
   {
      bool committed = false;
      {
         WriterConnection connection;
         db_handle_t *hdb = connection.get();
         committed = (hdb != nullptr) && WriteBatchInTransaction(hdb, [this, hdb](bool) { return attempt(hdb) == Attempt::Wrote; });
      }
      if (m_fenced || HACheckFence())
         return Outcome::Fenced;
      if (!committed || m_lastAttempt == Attempt::GaveUp)
         return Outcome::GaveUp;
      return (m_lastAttempt == Attempt::Wrote) ? Outcome::Written : Outcome::NotPrepared;
   }

   size_t size() const { return m_taken.size(); }
   // The queue's stop marker came while records were taken.
   bool stopped() const { return m_stopped; }

 private:
   const LogTable<Record> &m_table;
   Queue *m_queue;
   LogTableRows<Record> *m_rows;
   size_t m_limit;
   std::vector<PendingLogRow<Record>> m_taken;
   bool m_allTaken = false;
   bool m_stopped = false;
   bool m_fenced = false;

   enum class Attempt
   {
      Wrote,
      NotPrepared,
      GaveUp // on the careful rewrite's begin, or fenced
   };
   Attempt m_lastAttempt = Attempt::NotPrepared;

   const PendingLogRow<Record> &keep(Record *record)
   {
      uint64_t id = (m_table.recordId != nullptr) ? m_table.recordId(*record) : (*m_table.nextId)++;
      m_taken.push_back({id, record});
      return m_taken.back();
   }

   // One attempt inside the open transaction.
   Attempt attempt(db_handle_t *hdb)
   {
      m_lastAttempt = writeRows(hdb);
      return m_lastAttempt;
   }

   Attempt writeRows(db_handle_t *hdb)
   {
      m_fenced = m_fenced || HACheckFence();
      if (m_fenced)
         return Attempt::GaveUp;
      if (!m_rows->begin(hdb))
      {
         // Taken all the same, so that what cannot be written is counted a
         // transaction at a time.
         m_rows->discard(hdb);
         takeMore(hdb, false);
         return Attempt::NotPrepared;
      }
      for (const PendingLogRow<Record> &row : m_taken)
         m_rows->add(hdb, row);
      takeMore(hdb, true);
      if (m_fenced)
      {
         m_rows->discard(hdb);
         return Attempt::GaveUp;
      }
      return m_rows->finish(hdb) ? Attempt::Wrote : Attempt::GaveUp;
   }

   // Up to the limit, once: within the first 500 ms records are waited for,
   // after them only those already queued are taken.
   void takeMore(db_handle_t *hdb, bool write)
   {
      if (m_allTaken)
         return;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      m_allTaken = true;
      while (m_taken.size() < m_limit)
      {
         auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
         Record *record = m_queue->getOrBlock(static_cast<uint32_t>(std::max<int64_t>(left, 0)));
         if (record == nullptr)
            return;
         if (record == ObjectQueue<Record>::stopMarker())
         {
            m_stopped = true;
            return;
         }
         const PendingLogRow<Record> &row = keep(record);
         if (HACheckFence())
         {
            m_fenced = true;
            return;
         }
         if (write)
            m_rows->add(hdb, row);
      }
   }
};

// Deletes the records left before the queue's stop marker; returns how many.
template <class Record, class Queue> size_t DropQueuedLogRecords(Queue *queue)
{
   size_t count = 0;
   for (Record *record; (record = queue->getOrBlock()) != ObjectQueue<Record>::stopMarker(); count++)
      delete record;
   return count;
}

template <class Record> void ReportLogRecordsNotStored(const LogTable<Record> &table, size_t count, const wchar_t *reason)
{
   ovlog_write_tag(OVLOG_ERROR, table.debugTag, L"%llu records were not stored in table %ls (%ls)", static_cast<unsigned long long>(count),
                   table.name, reason);
}

// Runs until the queue's stop marker, or until the server is fenced.
template <class Record, class Queue> void RunLogTableWriter(const LogTable<Record> &table, Queue *queue)
{
   ThreadSetName(table.threadName);
   int recordsPerStatement = std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerStatement", 100), 1);
   int recordsPerTransaction;
   std::unique_ptr<LogTableRows<Record>> rows;
   if ((g_dbSyntax == DB_SYNTAX_PGSQL) || (g_dbSyntax == DB_SYNTAX_TSDB))
   {
      recordsPerTransaction = LogRecordsPerTransaction(recordsPerStatement, ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000));
      // TimescaleDB writes times through its functions, which COPY cannot call.
      if (g_dbSyntax == DB_SYNTAX_TSDB)
         rows = std::make_unique<PipelinedLogTableRows<Record>>(table, recordsPerStatement);
      else
         rows = std::make_unique<CopiedLogTableRows<Record>>(table, recordsPerStatement);
   }
   else
   {
      recordsPerTransaction = std::max(ConfigReadInt(L"DBWriter.MaxRecordsPerTransaction", 1000), 1);
      rows = std::make_unique<PreparedLogTableRows<Record>>(table);
   }
   ovlog_debug_tag(table.debugTag, 2, L"%ls started", table.writerName);
   for (bool stop = false; !stop;)
   {
      Record *record = queue->getOrBlock();
      if (record == ObjectQueue<Record>::stopMarker())
         break;
      LogTableBatch<Record, Queue> batch(table, queue, rows.get(), record, recordsPerTransaction);
      auto outcome = batch.write();
      stop = batch.stopped();
      if (outcome == LogTableBatch<Record, Queue>::Outcome::Fenced)
         return;
      if (outcome == LogTableBatch<Record, Queue>::Outcome::NotPrepared)
         ReportLogRecordsNotStored(table, batch.size(), L"the insert could not be prepared");
      if (outcome == LogTableBatch<Record, Queue>::Outcome::GaveUp)
      {
         // The database is given up on for the rest of the shutdown.
         size_t dropped = batch.size() + (stop ? 0 : DropQueuedLogRecords<Record>(queue));
         ReportLogRecordsNotStored(table, dropped, L"the database did not take them before the shutdown");
         break;
      }
   }
   ovlog_debug_tag(table.debugTag, 2, L"%ls stopped", table.writerName);
}
