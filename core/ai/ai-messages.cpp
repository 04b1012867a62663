// The AI message manager: messages by id, their creation by the model,
// their reading, approval, rejection and deletion by users, the updates
// told to the recipients' sessions, and the cleanup of expired messages.
#include "ai-periodic-thread.h"
#include "ai-record-ids.h"
#include "ovcore-ai-messages.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai-rights.h"
#include "ovcore-ai-tasks.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <atomic>
#include <ctime>
#include <map>
#include <strings.h>

namespace
{
constexpr wchar_t MESSAGES_DEBUG_TAG[] = L"ai.messages";
// Lifetimes used when the model names none: 10080 minutes are seven days for a plain message, and
// 1440 are one day for an approval request.
constexpr uint32_t DEFAULT_MESSAGE_MINUTES = 10080;
constexpr uint32_t DEFAULT_REQUEST_MINUTES = 1440;

// Guards s_messages, not the contents of the messages, which have their own lock. Where both are
// needed, this one is taken first and the message's lock second; code holding a message's lock
// must not take this one, or two threads could block each other. It is not recursive, so functions
// that lock it must not be called with it held.
std::mutex s_indexLock;
std::map<uint32_t, std::shared_ptr<AIMessage>> s_messages;
// Holds the last id handed out. Being atomic, its increment gives concurrent creators different
// ids without the index lock.
std::atomic<uint32_t> s_lastMessageId{0};
AICounterLoader s_messageCounter;

void LoadMessageCounter()
{
   // Sets the counter to the largest stored id, so that with 41 in the table the next message gets
   // 42.
   s_lastMessageId = static_cast<uint32_t>(ReadLargestAIRecordId(L"SELECT max(id) FROM ai_messages"));
}
AIMessageUpdateSink s_updateSink = nullptr;
AIPeriodicThread s_cleanup;

void RemoveFromIndex(uint32_t id)
{
   std::lock_guard<std::mutex> guard(s_indexLock);
   // Drops the index's reference only. A thread that already fetched the message keeps a valid
   // object until it lets go of its shared pointer.
   s_messages.erase(id);
}

std::string MessageTextArgument(json_t *arguments, const char *key)
{
   // A missing key and a value that is not a string both give null here and so an empty result,
   // which the callers report as a missing argument.
   const char *value = json_string_value(json_object_get(arguments, key));
   return (value != nullptr) ? value : "";
}

// A JSON integer, a numeric string in any base or a boolean; the default
// for anything else.
int64_t LenientNumber(json_t *arguments, const char *key, int64_t defaultValue)
{
   json_t *value = json_object_get(arguments, key);
   // False has to be caught first, otherwise it would fall through to the default. A missing key,
   // a JSON null or a fraction such as 3.5 does give the default.
   if (json_is_false(value))
      return 0;
   return (json_is_integer(value) || json_is_string(value) || json_is_true(value)) ? LLMJsonInteger(value) : defaultValue;
}

// The converter returns a buffer that the caller must free with MemFree, so the text is copied
// into a string that cleans up after itself.
std::wstring WideOf(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result = wide;
   MemFree(wide);
   return result;
}

// Id 0 stands for failure, as returned by CreateAIMessage. Id 17 gives
// {"success":true,"messageId":17}.
std::string CreatedResult(uint32_t id, const char *failure)
{
   return (id != 0) ? "{\"success\":true,\"messageId\":" + std::to_string(id) + "}" : failure;
}

// Reads both tables into a local map and swaps it in at the end, so the index lock is not held
// during the queries and other threads never see messages without their recipients.
void LoadMessages()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result =
       DBSelect(hdb, L"SELECT id,message_guid,message_type,creation_time,expiration_time,source_task_id,source_task_type,related_object_id,"
                     L"title,message_text,spawn_task_data,status FROM ai_messages");
   std::map<uint32_t, std::shared_ptr<AIMessage>> messages;
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         auto message = std::make_shared<AIMessage>(result, i);
         // Keeps the counter at or above each loaded id, so a new message cannot take the id of
         // one already in the index.
         if (message->getId() > s_lastMessageId)
            s_lastMessageId = message->getId();
         messages[message->getId()] = message;
      }
      DBFreeResult(result);
      ovlog_debug_tag(MESSAGES_DEBUG_TAG, 2, L"Loaded %d AI messages from database", count);
   }
   result = DBSelect(hdb, L"SELECT message_id,user_id,is_initiator,read_time FROM ai_message_recipients");
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         auto it = messages.find(DBGetFieldUInt32(result, i, 0));
         // Recipient rows whose message was not loaded are skipped.
         if (it != messages.end())
            it->second->addRecipient(DBGetFieldUInt32(result, i, 1), DBGetFieldInt32(result, i, 2) != 0, DBGetFieldUInt32(result, i, 3));
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   // The guard is declared after the map, so it is destroyed first: the lock is released before
   // the previous messages, now in the local map, are freed.
   std::lock_guard<std::mutex> guard(s_indexLock);
   s_messages.swap(messages);
}
} // namespace

// Creates, stores, indexes and announces a message, in that order, and returns its id, or 0 if it
// could not be saved. The given user becomes the initiator, who may later delete it. With
// addResponsibleUsers, the users responsible for the related object become ordinary recipients.
uint32_t CreateAIMessage(AIMessageType type, const wchar_t *title, const wchar_t *text, uint32_t userId, uint32_t relatedObjectId,
                         uint32_t sourceTaskId, const wchar_t *sourceTaskType, const wchar_t *spawnTaskData, uint32_t expirationMinutes,
                         bool addResponsibleUsers)
{
   s_messageCounter.ensure(LoadMessageCounter);
   // The id is taken before the save, so a failed save leaves a gap in the numbering.
   uint32_t id = ++s_lastMessageId;
   auto message =
       std::make_shared<AIMessage>(id, type, title, text, relatedObjectId, sourceTaskId, sourceTaskType, spawnTaskData, expirationMinutes);
   message->addRecipient(userId, true, 0);
   std::shared_ptr<NetObj> object = (addResponsibleUsers && (relatedObjectId != 0)) ? FindObjectById(relatedObjectId) : nullptr;
   if (object != nullptr)
   {
      StructArray<ResponsibleUser> *users = object->getAllResponsibleUsers(nullptr);
      for (int i = 0; (users != nullptr) && (i < users->size()); i++)
         if (users->get(i)->userId != userId)
            message->addRecipient(users->get(i)->userId, false, 0);
      // The list belongs to this function once returned. It may be null, which both the loop
      // condition and delete accept.
      delete users;
   }
   // The save comes before the message enters the index, so a message that failed to save is never
   // visible to users.
   if (!message->saveToDatabase())
   {
      ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"Failed to save AI message %u to database", id);
      return 0;
   }
   {
      std::lock_guard<std::mutex> guard(s_indexLock);
      s_messages[id] = message;
   }
   // The message must be in the index by now, because BuildAIMessageUpdate looks it up by id. The
   // index lock must also be free again, since that lookup takes it.
   NotifyAIMessageRecipients(id, true);
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"Created AI message %u: type=%d, title=\"%ls\"", id, static_cast<int>(type),
                   message->getTitle().c_str());
   return id;
}

std::shared_ptr<AIMessage> GetAIMessage(uint32_t id)
{
   std::lock_guard<std::mutex> guard(s_indexLock);
   auto it = s_messages.find(id);
   // The returned shared pointer keeps the message usable even if another thread removes it from
   // the index meanwhile.
   return (it != s_messages.end()) ? it->second : nullptr;
}

std::vector<std::shared_ptr<AIMessage>> GetAIMessagesForUser(uint32_t userId)
{
   std::vector<std::shared_ptr<AIMessage>> messages;
   int64_t now = time(nullptr);
   std::lock_guard<std::mutex> guard(s_indexLock);
   for (const auto &[id, message] : s_messages)
      if ((message->getExpirationTime() >= now) && message->isRecipient(userId))
         messages.push_back(message);
   return messages;
}

// An unknown id and a message meant for others give different codes. Marking a message twice
// succeeds both times and notifies again, though the first read time stays.
uint32_t MarkAIMessageAsRead(uint32_t messageId, uint32_t userId)
{
   std::shared_ptr<AIMessage> message = GetAIMessage(messageId);
   if (message == nullptr)
      return RCC_INVALID_AI_MESSAGE_ID;
   if (!message->isRecipient(userId))
      return RCC_ACCESS_DENIED;
   if (!message->markAsRead(userId))
      return RCC_INTERNAL_ERROR;
   NotifyAIMessageRecipients(messageId, false);
   return RCC_SUCCESS;
}

// Closes an approval request and, if it carries a prompt, registers a task for the user who
// approved it, who need not be the initiator. Once the status is set the call returns success,
// even if the spawn data yields no task; taskId then stays 0.
uint32_t ApproveAIMessage(uint32_t messageId, uint32_t userId, uint32_t *taskId)
{
   // Cleared before the checks, so the caller reads 0 after each early return.
   if (taskId != nullptr)
      *taskId = 0;
   std::shared_ptr<AIMessage> message = GetAIMessage(messageId);
   if (message == nullptr)
      return RCC_INVALID_AI_MESSAGE_ID;
   if (!message->isRecipient(userId))
      return RCC_ACCESS_DENIED;
   // The condition itself changes the status. The type is tested first, so a plain message is
   // refused with its status untouched. A request that is already closed makes setFinalStatus
   // return false, which prevents a second approval from starting a second task.
   if ((message->getType() != AI_MESSAGE_APPROVAL_REQUEST) || !message->setFinalStatus(AI_MESSAGE_STATUS_APPROVED))
      return RCC_INCOMPATIBLE_OPERATION;
   NotifyAIMessageRecipients(messageId, false);
   if (!message->getSpawnTaskData().empty())
   {
      char *utf8 = UTF8StringFromWideString(message->getSpawnTaskData().c_str());
      json_t *spawn = json_loads(utf8, 0, nullptr);
      MemFree(utf8);
      // The Jansson getters accept null and pass it on, so this is valid even when parsing failed.
      // The prompt points into spawn, which is why spawn is released only after the task is
      // registered.
      const char *prompt = json_string_value(json_object_get(spawn, "userPrompt"));
      if (spawn == nullptr)
      {
         ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"AI message %u approved but failed to parse spawn data JSON", messageId);
      }
      else if ((prompt != nullptr) && (*prompt != 0))
      {
         std::wstring description = L"Approved: " + message->getTitle();
         // The prefix has 10 characters and a title cut by the constructor at most 255, giving 265
         // at most. The cap matters for longer titles read from the database.
         if (description.size() > 299)
            description.resize(299);
         uint32_t id = RegisterAITask(description.c_str(), userId, WideOf(prompt).c_str(), 0);
         ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"Spawned AI task %u from approved message %u", id, messageId);
         if (taskId != nullptr)
            *taskId = id;
      }
      else
      {
         ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"AI message %u approved but no userPrompt in spawn data", messageId);
      }
      json_decref(spawn);
   }
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"AI message %u approved by user %u", messageId, userId);
   return RCC_SUCCESS;
}

// Uses the same one-time status change as approval, so a request that was approved can no longer
// be rejected, and the reverse.
uint32_t RejectAIMessage(uint32_t messageId, uint32_t userId)
{
   std::shared_ptr<AIMessage> message = GetAIMessage(messageId);
   if (message == nullptr)
      return RCC_INVALID_AI_MESSAGE_ID;
   if (!message->isRecipient(userId))
      return RCC_ACCESS_DENIED;
   if ((message->getType() != AI_MESSAGE_APPROVAL_REQUEST) || !message->setFinalStatus(AI_MESSAGE_STATUS_REJECTED))
      return RCC_INCOMPATIBLE_OPERATION;
   NotifyAIMessageRecipients(messageId, false);
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"AI message %u rejected by user %u", messageId, userId);
   return RCC_SUCCESS;
}

uint32_t DeleteAIMessage(uint32_t messageId, uint32_t userId)
{
   std::shared_ptr<AIMessage> message = GetAIMessage(messageId);
   if (message == nullptr)
      return RCC_INVALID_AI_MESSAGE_ID;
   // Being a recipient is not enough to delete. The system right is looked up only for users who
   // are not the initiator.
   if (!message->isInitiator(userId) && !AIUserHasSystemRight(userId, SYSTEM_ACCESS_MANAGE_AI_TASKS))
      return RCC_ACCESS_DENIED;
   message->deleteFromDatabase();
   RemoveFromIndex(messageId);
   // Sent after the removal, so that BuildAIMessageUpdate no longer finds the message and flags it
   // as deleted.
   NotifyAIMessageRecipients(messageId, false);
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 4, L"AI message %u deleted by user %u", messageId, userId);
   return RCC_SUCCESS;
}

// Works in two passes: expired ids are collected under the index lock, then handled without it,
// since GetAIMessage and RemoveFromIndex lock it themselves and the database work should not block
// readers.
int CleanupExpiredAIMessages()
{
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 6, L"Running AI message cleanup");
   int64_t now = time(nullptr);
   std::vector<uint32_t> expired;
   {
      std::lock_guard<std::mutex> guard(s_indexLock);
      for (const auto &[id, message] : s_messages)
         if (message->getExpirationTime() < now)
         {
            ovlog_debug_tag(MESSAGES_DEBUG_TAG, 5, L"AI message %u expired", id);
            expired.push_back(id);
         }
   }
   for (uint32_t id : expired)
   {
      std::shared_ptr<AIMessage> message = GetAIMessage(id);
      // A user may have deleted the message between the two passes. Such an id is skipped here but
      // still counted in the result.
      if (message == nullptr)
         continue;
      // A thread that fetched the message earlier can then no longer approve or reject it.
      // Requests already approved or rejected keep their status, and are deleted all the same.
      message->setFinalStatus(AI_MESSAGE_STATUS_EXPIRED);
      message->deleteFromDatabase();
      RemoveFromIndex(id);
      NotifyAIMessageRecipients(id, false);
   }
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 6, L"AI message cleanup completed, %d messages expired", static_cast<int>(expired.size()));
   return static_cast<int>(expired.size());
}

// Fills the update for one session and returns false if that session's user is not a recipient.
// Once the message has left the index its recipients are unknown, so the result is true for any
// user, and the update carries just the id and the deleted flag.
bool BuildAIMessageUpdate(uint32_t messageId, bool isNew, uint32_t sessionUserId, OVCPMessage *update)
{
   std::shared_ptr<AIMessage> message = GetAIMessage(messageId);
   if ((message != nullptr) && !message->isRecipient(sessionUserId))
      return false;
   bool gone = (message == nullptr) || (message->getExpirationTime() < time(nullptr));
   update->setCode(CMD_AI_MESSAGE_UPDATE);
   update->setField(VID_AI_MESSAGE_ID, messageId);
   // An expired message counts as deleted even while it is still in the index. An announcement of
   // a new message never carries the flag, even if its lifetime was zero.
   update->setField(VID_IS_DELETED, static_cast<int16_t>(!isNew && gone));
   if (message != nullptr)
      message->fillMessage(update, VID_LIST_BASE, sessionUserId);
   return true;
}

void SetAIMessageUpdateSink(AIMessageUpdateSink sink)
{
   s_updateSink = sink;
}

void NotifyAIMessageRecipients(uint32_t messageId, bool isNew)
{
   // Passes on just the id, so the sink can build a separate update for each session. Without a
   // sink this does nothing.
   if (s_updateSink != nullptr)
      s_updateSink(messageId, isNew);
}

std::string F_CreateAIMessage(json_t *arguments, uint32_t userId)
{
   std::string title = MessageTextArgument(arguments, "title");
   if (title.empty())
      return "Error: message title must be provided";
   std::string text = MessageTextArgument(arguments, "text");
   if (text.empty())
      return "Error: message text must be provided";
   // The comparison ignores case. Any other type, or none, gives an informational message, so this
   // function cannot create an approval request.
   AIMessageType type =
       (strcasecmp(MessageTextArgument(arguments, "type").c_str(), "alert") == 0) ? AI_MESSAGE_ALERT : AI_MESSAGE_INFORMATIONAL;
   uint32_t objectId = static_cast<uint32_t>(LenientNumber(arguments, "relatedObjectId", 0));
   uint32_t minutes = static_cast<uint32_t>(LenientNumber(arguments, "expirationMinutes", DEFAULT_MESSAGE_MINUTES));
   // The temporary wide strings live until the end of this statement, so their pointers stay valid
   // for the whole call.
   uint32_t id = CreateAIMessage(type, WideOf(title).c_str(), WideOf(text).c_str(), userId, objectId, 0, nullptr, nullptr, minutes, false);
   return CreatedResult(id, "Error: failed to create message");
}

// In a chat without a user the request also goes to the related object's
// responsible users: user 0 has no session, so it would reach nobody.
std::string F_CreateApprovalRequest(json_t *arguments, uint32_t userId)
{
   std::string title = MessageTextArgument(arguments, "title");
   if (title.empty())
      return "Error: request title must be provided";
   std::string text = MessageTextArgument(arguments, "text");
   if (text.empty())
      return "Error: request description must be provided";
   std::string prompt = MessageTextArgument(arguments, "taskPrompt");
   if (prompt.empty())
      return "Error: task prompt must be provided";
   uint32_t objectId = static_cast<uint32_t>(LenientNumber(arguments, "relatedObjectId", 0));
   uint32_t minutes = static_cast<uint32_t>(LenientNumber(arguments, "expirationMinutes", DEFAULT_REQUEST_MINUTES));
   json_t *spawn = json_object();
   json_object_set_new(spawn, "taskType", json_string("ai_chat"));
   // ApproveAIMessage reads the prompt back under this same key, so both places must change
   // together.
   json_object_set_new(spawn, "userPrompt", json_string(prompt.c_str()));
   json_object_set_new(spawn, "contextObjectId", json_integer(objectId));
   char *spawnText = json_dumps(spawn, JSON_COMPACT | JSON_PRESERVE_ORDER);
   json_decref(spawn);
   uint32_t id = CreateAIMessage(AI_MESSAGE_APPROVAL_REQUEST, WideOf(title).c_str(), WideOf(text).c_str(), userId, objectId, 0, nullptr,
                                 WideOf(spawnText).c_str(), minutes, userId == 0);
   // json_dumps allocates with malloc by default, hence free and not MemFree. The text is
   // independent of the JSON object released above.
   free(spawnText);
   return CreatedResult(id, "Error: failed to create approval request");
}

// The counter and the index are filled before the cleanup thread starts, so its passes work on the
// loaded messages.
void InitAIMessageManager()
{
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 1, L"Initializing AI message manager");
   s_messageCounter.reload(LoadMessageCounter);
   LoadMessages();
   s_cleanup.start(
       static_cast<uint64_t>(ConfigReadULong(L"AI.MessageCleanupInterval", 60)) * 60, []() { CleanupExpiredAIMessages(); },
       MESSAGES_DEBUG_TAG, L"AI message cleanup thread started", L"AI message cleanup thread stopped");
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 1, L"AI message manager initialized");
}

void ShutdownAIMessageManager()
{
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 1, L"Shutting down AI message manager");
   // Stops the periodic cleanup. The index is left as it is, since each change was written to the
   // database when it was made.
   s_cleanup.stop();
   ovlog_debug_tag(MESSAGES_DEBUG_TAG, 1, L"AI message manager shutdown complete");
}
