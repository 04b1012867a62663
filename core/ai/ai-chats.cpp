// Users' chats with the AI assistant in memory; a request carries the chat's
// earlier exchange so the canned or real answer can follow the conversation.
#include "ovcore-ai-chats.h"
#include "ovcore-ai.h"

#include <ovrcc.h>
#include <ovtypes.h>

#include <map>

namespace
{
std::mutex s_chatsLock;
std::map<uint32_t, std::shared_ptr<Chat>> s_chats;
uint32_t s_lastChatId = 0;
} // namespace

char *Chat::sendRequest(const char *prompt, const char *context)
{
   std::lock_guard<std::mutex> lock(m_lock);
   std::string request = m_history;
   if ((context != nullptr) && (*context != 0))
      request.append(context).append("\n\n");
   request.append(prompt);
   char *answer = QueryAIAssistant(request.c_str(), nullptr, nullptr, false, m_userId);
   if (answer != nullptr)
      m_history = request + "\n\n" + answer + "\n\n";
   return answer;
}

void Chat::clearHistory()
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_history.clear();
}

size_t Chat::getHistorySize() const
{
   std::lock_guard<std::mutex> lock(m_lock);
   return m_history.size();
}

std::shared_ptr<Chat> CreateAIAssistantChat(uint32_t userId, uint32_t incidentId, uint32_t *rcc)
{
   std::lock_guard<std::mutex> lock(s_chatsLock);
   auto chat = std::make_shared<Chat>(++s_lastChatId, userId, incidentId);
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
      chat->clearHistory();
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
