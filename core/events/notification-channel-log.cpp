// The notification log: one row of `notification_log` per message sent or failed, queued
// and written by a batched writer thread.
#include "notification-channel.h"

#include "batched-log-writer.h"
#include "ovcore-events-log-counters.h"

#include <ovdb.h>

// Rows are queued by the channel workers and written by one thread, many in
// a transaction, so the log does not bound how fast a channel sends.
namespace
{
struct LogRow : public LogTableRow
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

   int64_t getId() const override { return id; }
   void bind(db_statement_t *stmt) const override;
};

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

void LogRow::bind(db_statement_t *stmt) const
{
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, id);
   DBBind(stmt, 2, DB_SQLTYPE_BIGINT, timestamp);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, recipient, DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, subject, DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, message, DB_BIND_STATIC);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(eventCode));
   DBBind(stmt, 8, DB_SQLTYPE_BIGINT, eventId);
   DBBind(stmt, 9, DB_SQLTYPE_VARCHAR, ruleId);
   DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, ruleDescription, DB_BIND_STATIC);
   DBBind(stmt, 11, DB_SQLTYPE_INTEGER, static_cast<int32_t>(success ? 1 : 0));
}

BatchedLogWriter s_writer(NC_DEBUG_TAG, L"Notification log", InsertStatement);
} // namespace

void StartNotificationLogWriter()
{
   s_writer.start();
}

void StopNotificationLogWriter()
{
   s_writer.stop();
}

void FlushNotificationLog()
{
   s_writer.flush();
}

void WriteNotificationLogRecord(const wchar_t *channelName, const NotificationMessage &message, bool success)
{
   auto row = new LogRow();
   row->id = CreateUniqueNotificationId();
   row->timestamp = static_cast<int64_t>(time(nullptr));
   row->channel = String(channelName);
   row->recipient = Cut(message.recipient, 2000);
   row->subject = Cut(message.subject, 2000);
   row->message = Cut(message.body, 2000);
   row->eventCode = message.eventCode;
   row->eventId = message.eventId;
   row->ruleId = message.ruleId;
   row->ruleDescription = Cut(message.ruleDescription, 255);
   row->success = success;
   s_writer.queue(row);
}
