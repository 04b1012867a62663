// Chats of users with the AI assistant, kept in memory for the server's
// run. Until the assistant's providers are built a chat's request is one
// query answered by the assistant's canned text, and no token is counted.
//
// Thread-safety: all functions and a chat's methods from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class Chat
{
 public:
   Chat(uint32_t id, uint32_t userId, uint32_t incidentId) : m_id(id), m_userId(userId), m_incidentId(incidentId) {}

   uint32_t getId() const { return m_id; }
   uint32_t getUserId() const { return m_userId; }
   uint32_t getIncidentId() const { return m_incidentId; }
   int64_t getTokensUsed() const { return 0; }
   int32_t getStatus() const { return 0; }

   // The UTF-8 answer the caller frees (MemFree), or null; context may be null.
   char *sendRequest(const char *prompt, const char *context);
   void clearHistory();
   // Until the assistant is built no chat waits for an answer, so the
   // answer is dropped.
   void handleQuestionResponse(uint64_t, bool, int32_t) {}
   size_t getHistorySize() const;

 private:
   uint32_t m_id;
   uint32_t m_userId;
   uint32_t m_incidentId;
   mutable std::mutex m_lock;
   std::string m_history;
};

std::shared_ptr<Chat> CreateAIAssistantChat(uint32_t userId, uint32_t incidentId, uint32_t *rcc);
// Another user's chat is not found, so chat ids tell nothing of others' chats.
std::shared_ptr<Chat> GetAIAssistantChat(uint32_t chatId, uint32_t userId, uint32_t *rcc);
uint32_t ClearAIAssistantChat(uint32_t chatId, uint32_t userId);
uint32_t DeleteAIAssistantChat(uint32_t chatId, uint32_t userId);
