#include "notification-channel.h"

#include "ovcore-events-log-counters.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <condition_variable>
#include <mutex>

// Rows are queued by the channel workers and written by one thread, many in
// a transaction, so the log does not bound how fast a channel sends.
namespace
{
constexpr int MAX_ROWS_PER_TRANSACTION = 1000;

struct LogRow
{
   int64_t id;
   int64_t timestamp;
   String channel;
   String recipient;
   String subject;
   String message;
   uint32_t eventCode;
   uint64_t eventId;
   uuid ruleId;
   String ruleDescription;
   bool success;
};

ObjectQueue<LogRow> s_rows(1024, Ownership::True);
THREAD s_writerThread = INVALID_THREAD_HANDLE;
std::mutex s_progressLock;
std::condition_variable s_progress;
uint64_t s_queuedCount = 0;
uint64_t s_writtenCount = 0;

String Cut(const wchar_t *text, size_t length)
{
   return String(text).left(length);
}

const wchar_t *InsertStatement()
{
   return (g_dbSyntax == DB_SYNTAX_TSDB)
              ? L"INSERT INTO notification_log (id,notification_timestamp,notification_channel,recipient,subject,message,event_code,"
                L"event_id,rule_id,rule_description,success) VALUES (?,to_timestamp(?),?,?,?,?,?,?,?,?,?)"
              : L"INSERT INTO notification_log (id,notification_timestamp,notification_channel,recipient,subject,message,event_code,"
                L"event_id,rule_id,rule_description,success) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
}

void BindRow(db_statement_t *stmt, const LogRow &row)
{
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, row.id);
   DBBind(stmt, 2, DB_SQLTYPE_BIGINT, row.timestamp);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, row.channel, DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, row.recipient, DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, row.subject, DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, row.message, DB_BIND_STATIC);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(row.eventCode));
   DBBind(stmt, 8, DB_SQLTYPE_BIGINT, row.eventId);
   DBBind(stmt, 9, DB_SQLTYPE_VARCHAR, row.ruleId);
   DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, row.ruleDescription, DB_BIND_STATIC);
   DBBind(stmt, 11, DB_SQLTYPE_INTEGER, static_cast<int32_t>(row.success ? 1 : 0));
}

// Each row in a savepoint of its own: on PostgreSQL one refused row would
// otherwise abort the transaction and lose the rows around it.
void WriteRows(std::vector<std::unique_ptr<LogRow>> &rows)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBBegin(hdb);
   db_statement_t *stmt = DBPrepare(hdb, InsertStatement(), true);
   if (stmt != nullptr)
   {
      for (const auto &row : rows)
      {
         BindRow(stmt, *row);
         if (!DBWriteInSavepoint(hdb, [stmt] { return DBExecute(stmt); }))
            ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Notification log record %lld refused by the database",
                            static_cast<long long>(row->id));
      }
      DBFreeStatement(stmt);
   }
   DBCommit(hdb);
   DBConnectionPoolReleaseConnection(hdb);
}

void WriterThread()
{
   while (true)
   {
      LogRow *first = s_rows.getOrBlock();
      if (first == ObjectQueue<LogRow>::stopMarker())
         break;
      std::vector<std::unique_ptr<LogRow>> rows;
      rows.emplace_back(first);
      for (LogRow *row = s_rows.get(); row != nullptr; row = (rows.size() < MAX_ROWS_PER_TRANSACTION) ? s_rows.get() : nullptr)
      {
         if (row == ObjectQueue<LogRow>::stopMarker())
         {
            s_rows.putFront(row);
            break;
         }
         rows.emplace_back(row);
      }
      WriteRows(rows);
      std::lock_guard<std::mutex> lock(s_progressLock);
      s_writtenCount += rows.size();
      s_progress.notify_all();
   }
}
} // namespace

void StartNotificationLogWriter()
{
   if (s_writerThread == INVALID_THREAD_HANDLE)
      s_writerThread = ThreadCreateEx(WriterThread);
}

void StopNotificationLogWriter()
{
   if (s_writerThread == INVALID_THREAD_HANDLE)
      return;
   s_rows.putStopMarker();
   ThreadJoin(s_writerThread);
   s_writerThread = INVALID_THREAD_HANDLE;
}

void FlushNotificationLog()
{
   std::unique_lock<std::mutex> lock(s_progressLock);
   uint64_t target = s_queuedCount;
   s_progress.wait(lock, [target] { return s_writtenCount >= target || s_writerThread == INVALID_THREAD_HANDLE; });
}

void WriteNotificationLogRecord(const wchar_t *channelName, const NotificationMessage &message, bool success)
{
   auto row = new LogRow{CreateUniqueNotificationId(),
                         static_cast<int64_t>(time(nullptr)),
                         String(channelName),
                         Cut(message.recipient, 2000),
                         Cut(message.subject, 2000),
                         Cut(message.body, 2000),
                         message.eventCode,
                         message.eventId,
                         message.ruleId,
                         Cut(message.ruleDescription, 255),
                         success};
   {
      std::lock_guard<std::mutex> lock(s_progressLock);
      s_queuedCount++;
   }
   s_rows.put(row);
}
