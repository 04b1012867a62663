// A log table's rows written by one thread of the writer's own, many in a transaction and
// each in a savepoint; rows queued while no thread runs are written at once.
#include "batched-log-writer.h"

#include <ovdb.h>
#include <ovlog.h>

namespace
{
// Bounds how long one transaction stays open and how many rows wait in memory for its commit.
constexpr int MAX_ROWS_PER_TRANSACTION = 1000;
}

BatchedLogWriter::BatchedLogWriter(const wchar_t *debugTag, const wchar_t *logName, const wchar_t *(*insertStatement)())
    : m_debugTag(debugTag), m_logName(logName), m_insertStatement(insertStatement), m_rows(1024, Ownership::True)
{
}

void BatchedLogWriter::write(const std::vector<std::unique_ptr<LogTableRow>> &rows)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBBegin(hdb);
   db_statement_t *stmt = DBPrepareCached(hdb, m_insertStatement());
   if (stmt != nullptr)
   {
      for (const auto &row : rows)
      {
         row->bind(stmt);
         // The savepoint limits a refusal to its own row: it is logged, and the other rows of the
         // batch still commit.
         if (!DBWriteInSavepoint(hdb, [stmt] { return DBExecute(stmt); }))
            ovlog_write_tag(OVLOG_ERROR, m_debugTag, L"%ls record %lld refused by the database", m_logName,
                            static_cast<long long>(row->getId()));
      }
      DBFreeStatement(stmt);
   }
   DBCommit(hdb);
   DBConnectionPoolReleaseConnection(hdb);
}

void BatchedLogWriter::run()
{
   while (true)
   {
      LogTableRow *first = m_rows.getOrBlock();
      if (first == ObjectQueue<LogTableRow>::stopMarker())
         break;
      std::vector<std::unique_ptr<LogTableRow>> rows;
      rows.emplace_back(first);
      // Takes what is already waiting, without blocking. The size is tested before the next row is
      // fetched, so at 1000 no row is taken from the queue and then left out.
      for (LogTableRow *row = m_rows.get(); row != nullptr; row = (rows.size() < MAX_ROWS_PER_TRANSACTION) ? m_rows.get() : nullptr)
      {
         if (row == ObjectQueue<LogTableRow>::stopMarker())
         {
            // The marker goes back to the front, so the rows collected so far are written first
            // and the next turn ends the loop.
            m_rows.putFront(row);
            break;
         }
         rows.emplace_back(row);
      }
      write(rows);
      std::lock_guard<std::mutex> lock(m_progressLock);
      // Refused rows count too, or flush would wait for them for ever.
      m_writtenCount += rows.size();
      m_progress.notify_all();
   }
}

void BatchedLogWriter::start()
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   if (m_running)
      return;
   m_thread = ThreadCreateEx([this] { run(); });
   m_running = true;
}

void BatchedLogWriter::stop()
{
   {
      std::lock_guard<std::mutex> lock(m_stateLock);
      if (!m_running)
         return;
      m_running = false;
      // Put in while m_stateLock is held, so no row can be queued behind the marker. The join
      // comes after the lock is released, and rows queued meanwhile are written directly.
      m_rows.putStopMarker();
   }
   ThreadJoin(m_thread);
   m_thread = INVALID_THREAD_HANDLE;
   std::lock_guard<std::mutex> lock(m_progressLock);
   m_progress.notify_all();
}

void BatchedLogWriter::flush()
{
   std::unique_lock<std::mutex> lock(m_progressLock);
   // Only rows queued before the call are waited for: with 12 queued and 9 written it returns at
   // 12, even if more have been added since.
   uint64_t target = m_queuedCount;
   m_progress.wait(lock, [this, target] { return m_writtenCount >= target; });
}

void BatchedLogWriter::queue(LogTableRow *row)
{
   std::unique_lock<std::mutex> state(m_stateLock);
   if (!m_running)
   {
      // The lock is released before the database work, so other callers are not held up. Such rows
      // enter neither counter.
      state.unlock();
      std::vector<std::unique_ptr<LogTableRow>> single;
      single.emplace_back(row);
      write(single);
      return;
   }
   {
      std::lock_guard<std::mutex> lock(m_progressLock);
      // Counted before the row is put in the queue, so the written count can never overtake the
      // queued one.
      m_queuedCount++;
   }
   m_rows.put(row);
}
