// One AI message: its recipients and status under its own lock, its rows in
// ai_messages and ai_message_recipients, and its message and JSON forms.
#include "ovcore-ai-messages.h"

#include <ovcp.h>
#include <ovdb.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <ctime>

namespace
{
constexpr size_t MESSAGE_TITLE_LIMIT = 255;
constexpr size_t TASK_TYPE_LIMIT = 63;

// Null text becomes an empty string, so the constructor can pass its optional arguments straight
// in. The limit counts wchar_t units: with MESSAGE_TITLE_LIMIT, a title of 300 keeps its first
// 255.
std::wstring CutMessageText(const wchar_t *text, size_t limit)
{
   std::wstring result = (text != nullptr) ? text : L"";
   if (result.size() > limit)
      result.resize(limit);
   return result;
}

json_t *MessageTimeJson(int64_t seconds)
{
   // Zero is the marker for a time that was never set, such as the read time of an unread message,
   // and becomes JSON null instead of a 1970 date.
   return (seconds != 0) ? json_string(FormatISO8601Timestamp(seconds).c_str()) : json_null();
}

// Runs a statement whose single parameter is a message id. It works on the caller's connection,
// which lets saveToDatabase run it inside its open transaction. False means that either the
// prepare or the execution failed.
bool RunMessageStatement(db_handle_t *hdb, const wchar_t *query, uint32_t id)
{
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

const char *MessageTypeName(AIMessageType type)
{
   // The numeric value of the type is the index, so the order here must follow the enum. The
   // database constructor casts the stored type unchecked, and the range test keeps such a value
   // from reading past the array.
   static const char *const names[] = {"informational", "alert", "approvalRequest"};
   return ((type >= 0) && (type <= 2)) ? names[type] : "unknown";
}

const char *MessageStatusName(AIMessageStatus status)
{
   // Indexed by the numeric status, like the type names. A new status needs an entry here, and
   // also a wider range both in this test and in the constructor that reads a row.
   static const char *const names[] = {"pending", "read", "approved", "rejected", "expired"};
   return ((status >= 0) && (status <= 4)) ? names[status] : "pending";
}
} // namespace

// Members are initialized in the order the class declares them, so m_creationTime must stay
// declared before m_expirationTime, which is computed from it. The cast makes the multiplication
// 64-bit: 1440 minutes add 86400 seconds, and very large values do not wrap at 32 bits. With zero
// minutes the message expires at its creation second.
AIMessage::AIMessage(uint32_t id, AIMessageType type, const wchar_t *title, const wchar_t *text, uint32_t relatedObjectId,
                     uint32_t sourceTaskId, const wchar_t *sourceTaskType, const wchar_t *spawnTaskData, uint32_t expirationMinutes)
    : m_id(id), m_guid(uuid::generate()), m_type(type), m_creationTime(time(nullptr)),
      m_expirationTime(m_creationTime + static_cast<int64_t>(expirationMinutes) * 60), m_sourceTaskId(sourceTaskId),
      m_sourceTaskType(CutMessageText(sourceTaskType, TASK_TYPE_LIMIT)), m_relatedObjectId(relatedObjectId),
      m_title(CutMessageText(title, MESSAGE_TITLE_LIMIT)), m_text((text != nullptr) ? text : L""),
      m_spawnTaskData((spawnTaskData != nullptr) ? spawnTaskData : L"")
{
}

// Columns are read by position, so these indexes must match the column order of the SELECT in
// LoadMessages. Recipients are not part of this row; the loader adds them afterwards through
// addRecipient.
AIMessage::AIMessage(db_result_t *result, int row)
{
   m_id = DBGetFieldUInt32(result, row, 0);
   m_guid = DBGetFieldGUID(result, row, 1);
   m_type = static_cast<AIMessageType>(DBGetFieldInt32(result, row, 2));
   m_creationTime = DBGetFieldUInt32(result, row, 3);
   m_expirationTime = DBGetFieldUInt32(result, row, 4);
   m_sourceTaskId = DBGetFieldUInt32(result, row, 5);
   m_sourceTaskType = DBGetFieldAsString(result, row, 6).cstr();
   m_relatedObjectId = DBGetFieldUInt32(result, row, 7);
   m_title = DBGetFieldAsString(result, row, 8).cstr();
   m_text = DBGetFieldAsString(result, row, 9).cstr();
   m_spawnTaskData = DBGetFieldAsString(result, row, 10).cstr();
   int32_t status = DBGetFieldInt32(result, row, 11);
   // A status outside 0 to 4, for example 7, is taken as pending, so the rest of the class works
   // with a known value.
   m_status = ((status >= 0) && (status <= 4)) ? static_cast<AIMessageStatus>(status) : AI_MESSAGE_STATUS_PENDING;
}

// Takes no lock itself: callers already hold m_lock, and a std::mutex must not be locked twice by
// one thread. The pointer leads into the vector, so it must not be used after the lock is
// released, since a later push_back may move the elements.
AIMessageRecipient *AIMessage::findRecipient(uint32_t userId)
{
   for (AIMessageRecipient &recipient : m_recipients)
      if (recipient.userId == userId)
         return &recipient;
   return nullptr;
}

const AIMessageRecipient *AIMessage::findRecipient(uint32_t userId) const
{
   // The cast shares one search loop between both forms. Nothing is modified, and the result
   // becomes const again on return.
   return const_cast<AIMessage *>(this)->findRecipient(userId);
}

// Changes memory only; the rows are written by saveToDatabase. The first entry for a user wins:
// adding user 5 as initiator and then again as an ordinary recipient leaves one entry that is
// still the initiator.
void AIMessage::addRecipient(uint32_t userId, bool isInitiator, int64_t readTime)
{
   std::lock_guard<std::mutex> guard(m_lock);
   if (findRecipient(userId) == nullptr)
      m_recipients.push_back(AIMessageRecipient{userId, isInitiator, readTime});
}

bool AIMessage::isRecipient(uint32_t userId) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return findRecipient(userId) != nullptr;
}

bool AIMessage::isInitiator(uint32_t userId) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   const AIMessageRecipient *recipient = findRecipient(userId);
   return (recipient != nullptr) && recipient->isInitiator;
}

// Records the first reading by this user, in memory and in the recipient's row, while the lock is
// held. False means that the user is not a recipient; the outcome of the database update does not
// affect the result.
bool AIMessage::markAsRead(uint32_t userId)
{
   std::lock_guard<std::mutex> guard(m_lock);
   AIMessageRecipient *recipient = findRecipient(userId);
   if (recipient == nullptr)
      return false;
   // A repeated call keeps the original read time and skips the database, yet still counts as
   // success.
   if (recipient->readTime != 0)
      return true;
   recipient->readTime = time(nullptr);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE ai_message_recipients SET read_time=? WHERE message_id=? AND user_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(recipient->readTime));
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, userId);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}

// Moves the message to a closing status exactly once. Test and assignment happen under one lock,
// so if two users decide at the same moment, one call gets true and the other false. Callers rely
// on this to act on a decision a single time.
bool AIMessage::setFinalStatus(AIMessageStatus status)
{
   std::lock_guard<std::mutex> guard(m_lock);
   // This relies on the enum order: approved and the statuses after it are final, while the ones
   // before it can still change.
   if (m_status >= AI_MESSAGE_STATUS_APPROVED)
      return false;
   m_status = status;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE ai_messages SET status=? WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(status));
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_id);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}

AIMessageStatus AIMessage::getStatus() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_status;
}

std::vector<AIMessageRecipient> AIMessage::getRecipients() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   // Returns a copy, so the caller can walk the list without the lock while other threads add
   // recipients or mark the message as read.
   return m_recipients;
}

// Caller holds the lock.
AIMessageStatus AIMessage::getStatusForUser(uint32_t userId) const
{
   // A status other than pending is the same for everybody. While the message is pending, the
   // answer depends on the user's own read time: if user 5 has read it and user 6 has not, 5 gets
   // read and 6 gets pending. Reading therefore leaves m_status alone, and the request stays open
   // for approval.
   if (m_status != AI_MESSAGE_STATUS_PENDING)
      return m_status;
   const AIMessageRecipient *recipient = findRecipient(userId);
   return ((recipient != nullptr) && (recipient->readTime != 0)) ? AI_MESSAGE_STATUS_READ : AI_MESSAGE_STATUS_PENDING;
}

// Writes one message into the twelve field ids from base to base + 11. The offsets are a contract
// with whoever reads the message, so existing ones must keep their meaning. The last field holds
// the status as this user sees it, so the result cannot be shared between users.
void AIMessage::fillMessage(OVCPMessage *msg, uint32_t base, uint32_t userId) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   msg->setField(base, m_id);
   msg->setField(base + 1, m_guid.getValue(), 16);
   msg->setField(base + 2, static_cast<int16_t>(m_type));
   msg->setField(base + 3, m_creationTime);
   msg->setField(base + 4, m_expirationTime);
   msg->setField(base + 5, m_sourceTaskId);
   msg->setField(base + 6, m_sourceTaskType.c_str());
   msg->setField(base + 7, m_relatedObjectId);
   msg->setField(base + 8, m_title.c_str());
   // An empty text leaves its field out, but the offsets after it do not shift.
   if (!m_text.empty())
      msg->setField(base + 9, m_text.c_str());
   msg->setField(base + 10, m_spawnTaskData.c_str());
   msg->setField(base + 11, static_cast<int16_t>(getStatusForUser(userId)));
}

// Builds the JSON as seen by one user: status, isInitiator and readTime depend on userId. For a
// user who is not a recipient, isInitiator is false and readTime null. The caller owns the
// returned object and must release it with json_decref.
json_t *AIMessage::toJson(uint32_t userId) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(json, "type", json_string(MessageTypeName(m_type)));
   json_object_set_new(json, "status", json_string(MessageStatusName(getStatusForUser(userId))));
   json_object_set_new(json, "creationTime", MessageTimeJson(m_creationTime));
   json_object_set_new(json, "expirationTime", MessageTimeJson(m_expirationTime));
   json_object_set_new(json, "sourceTaskId", json_integer(m_sourceTaskId));
   json_object_set_new(json, "sourceTaskType", json_string_w(m_sourceTaskType.c_str()));
   json_object_set_new(json, "relatedObjectId", json_integer(m_relatedObjectId));
   json_object_set_new(json, "title", json_string_w(m_title.c_str()));
   json_object_set_new(json, "text", json_string_w(m_text.c_str()));
   // The stored string is parsed so that it appears as nested JSON and not as quoted text. When it
   // is empty or cannot be parsed, the key is left out.
   if (!m_spawnTaskData.empty())
   {
      char *utf8 = UTF8StringFromWideString(m_spawnTaskData.c_str());
      json_t *spawn = json_loads(utf8, 0, nullptr);
      MemFree(utf8);
      if (spawn != nullptr)
         json_object_set_new(json, "spawnTaskData", spawn);
   }
   const AIMessageRecipient *recipient = findRecipient(userId);
   json_object_set_new(json, "isInitiator", json_boolean((recipient != nullptr) && recipient->isInitiator));
   json_object_set_new(json, "readTime",
                       ((recipient != nullptr) && (recipient->readTime != 0)) ? MessageTimeJson(recipient->readTime) : json_null());
   return json;
}

// Stores the message and its recipients in one transaction, so a failure halfway leaves neither
// behind. Each step runs only if the ones before it succeeded, and the success flag decides
// between commit and rollback at the end. The lock is held throughout, which keeps the recipient
// list and the bound strings unchanged while they are written.
bool AIMessage::saveToDatabase() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBBegin(hdb);
   db_statement_t *statement =
       success
           ? DBPrepare(hdb,
                       L"INSERT INTO ai_messages (id,message_guid,message_type,creation_time,expiration_time,source_task_id,"
                       L"source_task_type,related_object_id,title,message_text,spawn_task_data,status) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")
           : nullptr;
   success = (statement != nullptr);
   if (success)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_guid);
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_type));
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_creationTime));
      DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_expirationTime));
      DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_sourceTaskId);
      DBBind(statement, 7, DB_SQLTYPE_VARCHAR, m_sourceTaskType.c_str(), DB_BIND_STATIC);
      DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_relatedObjectId);
      DBBind(statement, 9, DB_SQLTYPE_VARCHAR, m_title.c_str(), DB_BIND_STATIC);
      DBBind(statement, 10, DB_SQLTYPE_TEXT, m_text.c_str(), DB_BIND_STATIC);
      // Missing spawn data is bound as a null pointer, not as an empty string.
      DBBind(statement, 11, DB_SQLTYPE_TEXT, m_spawnTaskData.empty() ? nullptr : m_spawnTaskData.c_str(), DB_BIND_STATIC);
      DBBind(statement, 12, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_status));
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   // Clears recipient rows already stored under this id. deleteFromDatabase goes on even if
   // removing them fails, and an id can be used again once its message row is gone, so old rows
   // could otherwise attach to the new message.
   success = success && RunMessageStatement(hdb, L"DELETE FROM ai_message_recipients WHERE message_id=?", m_id);
   // The first statement has already been freed, so this assignment must also happen on failure:
   // the null keeps the release below from freeing it a second time. The last argument is true
   // when the statement will be executed more than once.
   statement = success ? DBPrepare(hdb, L"INSERT INTO ai_message_recipients (message_id,user_id,is_initiator,read_time) VALUES (?,?,?,?)",
                                   m_recipients.size() > 1)
                       : nullptr;
   success = success && (statement != nullptr);
   for (size_t i = 0; success && (i < m_recipients.size()); i++)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_recipients[i].userId);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_recipients[i].isInitiator ? L"1" : L"0", DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_recipients[i].readTime));
      success = DBExecute(statement);
   }
   if (statement != nullptr)
      DBFreeStatement(statement);
   if (success)
      success = DBCommit(hdb);
   else
      DBRollback(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

// Removes the recipient rows before the message row they refer to. The result reports the second
// delete alone. No lock is needed, as only m_id is used and it does not change after construction.
bool AIMessage::deleteFromDatabase()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   RunMessageStatement(hdb, L"DELETE FROM ai_message_recipients WHERE message_id=?", m_id);
   bool success = RunMessageStatement(hdb, L"DELETE FROM ai_messages WHERE id=?", m_id);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}
