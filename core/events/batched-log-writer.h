// Rows of one log table, queued by any thread and written by one thread of
// the writer's own, many in a transaction, so the log never bounds how fast
// its callers work. Each row is written in a savepoint of its own: on
// PostgreSQL one refused row would otherwise abort the transaction and lose
// the rows around it; a refused row is logged with its identifier. A row
// queued while no writer thread runs (before start, after stop) is written
// at once on the caller's thread, so none is lost.
//
// Thread-safety: any thread may queue and flush; start and stop come from
// one thread at a time.
#pragma once

#include <ovqueue.h>
#include <ovthread.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct db_statement_t;

class LogTableRow
{
 public:
   virtual ~LogTableRow() = default;
   virtual int64_t getId() const = 0;
   // Binds every parameter of the writer's insert statement.
   virtual void bind(db_statement_t *stmt) const = 0;
};

class BatchedLogWriter
{
 public:
   // The statement is asked for at each batch, so it follows g_dbSyntax;
   // the log name starts the line of a refused row.
   BatchedLogWriter(const wchar_t *debugTag, const wchar_t *logName, const wchar_t *(*insertStatement)());
   // A writer still running when the process ends is stopped first, so its
   // thread never waits on a queue being destroyed.
   ~BatchedLogWriter() { stop(); }
   BatchedLogWriter(const BatchedLogWriter &) = delete;
   BatchedLogWriter &operator=(const BatchedLogWriter &) = delete;

   // Starting a running writer does nothing.
   void start();
   // Writes what was queued, then ends the thread.
   void stop();
   // Returns once every row queued so far is written.
   void flush();
   // Takes the row over.
   void queue(LogTableRow *row);

 private:
   void run();
   void write(const std::vector<std::unique_ptr<LogTableRow>> &rows);

   const wchar_t *m_debugTag;
   const wchar_t *m_logName;
   const wchar_t *(*m_insertStatement)();
   ObjectQueue<LogTableRow> m_rows;
   THREAD m_thread = INVALID_THREAD_HANDLE;
   std::mutex m_stateLock;
   bool m_running = false;
   std::mutex m_progressLock;
   std::condition_variable m_progress;
   uint64_t m_queuedCount = 0;
   uint64_t m_writtenCount = 0;
};
