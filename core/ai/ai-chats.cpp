// The chat registry: users' conversations with the assistant by chat id,
// kept for the server's run until their creator deletes them. The lock is
// held only for the map itself; a chat's own work runs after it is
// released, so clearing a chat waits for its running request without
// holding up the others.
#include "ai-debug-tags.h"
#include "ovcore-ai-chats.h"
#include "ovcore-kernel-components.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>

#include <unordered_map>

namespace
{
Mutex s_chatsLock;
std::unordered_map<uint32_t, std::shared_ptr<Chat>> s_chats;
AIIncidentExists s_incidentExists = nullptr;

std::shared_ptr<Chat> FindChat(uint32_t chatId, uint32_t userId, uint32_t *rcc)
{
   auto it = s_chats.find(chatId);
   if (it == s_chats.end())
   {
      *rcc = RCC_INVALID_CHAT_ID;
      return nullptr;
   }
   if ((userId != 0) && (it->second->getUserId() != userId))
   {
      *rcc = RCC_ACCESS_DENIED;
      return nullptr;
   }
   *rcc = RCC_SUCCESS;
   return it->second;
}
} // namespace

void SetAIIncidentExistenceCheck(AIIncidentExists check)
{
   s_incidentExists = check;
}

std::shared_ptr<Chat> CreateAIAssistantChat(uint32_t userId, uint32_t incidentId, uint32_t *rcc)
{
   if (!IsComponentRegistered(L"AI-ASSISTANT"))
   {
      *rcc = RCC_AI_ASSISTANT_UNAVAILABLE;
      return nullptr;
   }
   if ((incidentId != 0) && ((s_incidentExists == nullptr) || !s_incidentExists(incidentId)))
   {
      *rcc = RCC_INVALID_INCIDENT_ID;
      return nullptr;
   }
   auto chat = std::make_shared<Chat>(nullptr, nullptr, userId, nullptr, true, true);
   if (incidentId != 0)
      chat->bindToIncident(incidentId);
   {
      LockGuardT<Mutex> guard(s_chatsLock);
      s_chats.emplace(chat->getId(), chat);
   }
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"New chat [%u] created for user [%u], bound to incident [%u]", chat->getId(), userId, incidentId);
   *rcc = RCC_SUCCESS;
   return chat;
}

std::shared_ptr<Chat> GetAIAssistantChat(uint32_t chatId, uint32_t userId, uint32_t *rcc)
{
   LockGuardT<Mutex> guard(s_chatsLock);
   return FindChat(chatId, userId, rcc);
}

uint32_t ClearAIAssistantChat(uint32_t chatId, uint32_t userId)
{
   uint32_t rcc;
   std::shared_ptr<Chat> chat = GetAIAssistantChat(chatId, userId, &rcc);
   if (chat == nullptr)
      return rcc;
   chat->clear();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u] history cleared", chatId);
   return RCC_SUCCESS;
}

uint32_t DeleteAIAssistantChat(uint32_t chatId, uint32_t userId)
{
   uint32_t rcc;
   std::shared_ptr<Chat> chat;
   {
      LockGuardT<Mutex> guard(s_chatsLock);
      chat = FindChat(chatId, userId, &rcc);
      if (chat == nullptr)
         return rcc;
      s_chats.erase(chatId);
   }
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 5, L"Chat [%u] deleted", chatId);
   return RCC_SUCCESS;
}
