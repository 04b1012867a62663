// Users' chats with the AI assistant, kept in memory for the server's run
// by chat id; a chat belongs to the user who made it.
#include "ovcore-ai-chats.h"

#include <ovrcc.h>

#include <map>
#include <mutex>

namespace
{
std::mutex s_chatsLock;
std::map<uint32_t, std::shared_ptr<Chat>> s_chats;
} // namespace

std::shared_ptr<Chat> CreateAIAssistantChat(uint32_t userId, uint32_t incidentId, uint32_t *rcc)
{
   auto chat = std::make_shared<Chat>(nullptr, nullptr, userId, nullptr, true, true);
   if (incidentId != 0)
      chat->bindToIncident(incidentId);
   std::lock_guard<std::mutex> lock(s_chatsLock);
   s_chats.emplace(chat->getId(), chat);
   *rcc = RCC_SUCCESS;
   return chat;
}

std::shared_ptr<Chat> GetAIAssistantChat(uint32_t chatId, uint32_t userId, uint32_t *rcc)
{
   std::lock_guard<std::mutex> lock(s_chatsLock);
   auto it = s_chats.find(chatId);
   if ((it == s_chats.end()) || (it->second->getUserId() != userId))
   {
      *rcc = RCC_INVALID_CHAT_ID;
      return nullptr;
   }
   *rcc = RCC_SUCCESS;
   return it->second;
}

uint32_t ClearAIAssistantChat(uint32_t chatId, uint32_t userId)
{
   uint32_t rcc;
   std::shared_ptr<Chat> chat = GetAIAssistantChat(chatId, userId, &rcc);
   if (chat != nullptr)
      chat->clear();
   return rcc;
}

uint32_t DeleteAIAssistantChat(uint32_t chatId, uint32_t userId)
{
   uint32_t rcc;
   if (GetAIAssistantChat(chatId, userId, &rcc) == nullptr)
      return rcc;
   std::lock_guard<std::mutex> lock(s_chatsLock);
   s_chats.erase(chatId);
   return RCC_SUCCESS;
}
