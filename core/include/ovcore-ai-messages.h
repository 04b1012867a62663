// AI messages: informational notes, alerts and approval requests the
// assistant addresses to users outside a live conversation. An approved
// request starts an AI task for the approving user. Messages live in
// memory and in tables ai_messages and ai_message_recipients; the
// recipients' sessions are told of every change (CMD_AI_MESSAGE_UPDATE),
// and a cleanup thread deletes messages whose time has run out.
//
// Thread-safety: any thread. Callers hold a shared reference while they
// work on a message; each message's lock guards its recipients and status,
// so of two concurrent decisions exactly one wins.
#pragma once

#include <ovjson.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OVCPMessage;
struct db_result_t;

enum AIMessageType : int16_t
{
   AI_MESSAGE_INFORMATIONAL = 0,
   AI_MESSAGE_ALERT = 1,
   AI_MESSAGE_APPROVAL_REQUEST = 2
};

enum AIMessageStatus : int16_t
{
   AI_MESSAGE_STATUS_PENDING = 0,
   AI_MESSAGE_STATUS_READ = 1,
   AI_MESSAGE_STATUS_APPROVED = 2,
   AI_MESSAGE_STATUS_REJECTED = 3,
   AI_MESSAGE_STATUS_EXPIRED = 4
};

struct AIMessageRecipient
{
   uint32_t userId;
   bool isInitiator;
   int64_t readTime;
};

class AIMessage
{
 public:
   AIMessage(uint32_t id, AIMessageType type, const wchar_t *title, const wchar_t *text, uint32_t relatedObjectId, uint32_t sourceTaskId,
             const wchar_t *sourceTaskType, const wchar_t *spawnTaskData, uint32_t expirationMinutes);
   AIMessage(db_result_t *result, int row);

   void addRecipient(uint32_t userId, bool isInitiator, int64_t readTime);
   bool isRecipient(uint32_t userId) const;
   bool isInitiator(uint32_t userId) const;
   // False when the user is no recipient; the first read writes its time.
   bool markAsRead(uint32_t userId);
   // Only from pending: exactly one final status is ever set.
   bool setFinalStatus(AIMessageStatus status);
   AIMessageStatus getStatusForUser(uint32_t userId) const;
   void fillMessage(OVCPMessage *msg, uint32_t base, uint32_t userId) const;
   json_t *toJson(uint32_t userId) const;
   bool saveToDatabase() const;
   bool deleteFromDatabase();

   uint32_t getId() const { return m_id; }
   AIMessageType getType() const { return m_type; }
   int64_t getCreationTime() const { return m_creationTime; }
   int64_t getExpirationTime() const { return m_expirationTime; }
   uint32_t getRelatedObjectId() const { return m_relatedObjectId; }
   const std::wstring &getTitle() const { return m_title; }
   const std::wstring &getText() const { return m_text; }
   const std::wstring &getSpawnTaskData() const { return m_spawnTaskData; }
   AIMessageStatus getStatus() const;
   std::vector<AIMessageRecipient> getRecipients() const;

 private:
   AIMessageRecipient *findRecipient(uint32_t userId);
   const AIMessageRecipient *findRecipient(uint32_t userId) const;

   uint32_t m_id;
   uuid m_guid;
   AIMessageType m_type;
   int64_t m_creationTime;
   int64_t m_expirationTime;
   uint32_t m_sourceTaskId;
   std::wstring m_sourceTaskType;
   uint32_t m_relatedObjectId;
   std::wstring m_title;
   std::wstring m_text;
   std::wstring m_spawnTaskData;
   AIMessageStatus m_status = AI_MESSAGE_STATUS_PENDING;
   std::vector<AIMessageRecipient> m_recipients;
   mutable std::mutex m_lock;
};

// The new id, or 0 when it cannot be stored. The user is the initiator;
// addResponsibleUsers adds the related object's responsible users.
uint32_t CreateAIMessage(AIMessageType type, const wchar_t *title, const wchar_t *text, uint32_t userId, uint32_t relatedObjectId,
                         uint32_t sourceTaskId, const wchar_t *sourceTaskType, const wchar_t *spawnTaskData, uint32_t expirationMinutes,
                         bool addResponsibleUsers);
std::shared_ptr<AIMessage> GetAIMessage(uint32_t id);
// The unexpired messages the user receives, in id order.
std::vector<std::shared_ptr<AIMessage>> GetAIMessagesForUser(uint32_t userId);
uint32_t MarkAIMessageAsRead(uint32_t messageId, uint32_t userId);
// taskId (may be null) receives the task an approval started, or 0.
uint32_t ApproveAIMessage(uint32_t messageId, uint32_t userId, uint32_t *taskId = nullptr);
uint32_t RejectAIMessage(uint32_t messageId, uint32_t userId);
uint32_t DeleteAIMessage(uint32_t messageId, uint32_t userId);
// One cleanup pass: expired messages deleted; their number.
int CleanupExpiredAIMessages();

// The update a session of the user gets about the message; false when
// that session is not to be told.
bool BuildAIMessageUpdate(uint32_t messageId, bool isNew, uint32_t sessionUserId, OVCPMessage *update);
// Tells the client sessions; the session layer sets the sink.
typedef void (*AIMessageUpdateSink)(uint32_t messageId, bool isNew);
void SetAIMessageUpdateSink(AIMessageUpdateSink sink);
void NotifyAIMessageRecipients(uint32_t messageId, bool isNew);

// The model functions "create-ai-message" and "create-approval-request".
std::string F_CreateAIMessage(json_t *arguments, uint32_t userId);
std::string F_CreateApprovalRequest(json_t *arguments, uint32_t userId);
