// One-shot queries to the AI assistant through a temporary background chat.
#include "ovcore-ai-chats.h"
#include "ovcore-ai.h"

#include <atomic>

namespace
{
// Sends one prompt through a chat that lives only for the call, after noting the asking user in a
// process-wide atomic that the next query overwrites, whichever thread makes it.
std::atomic<uint32_t> s_lastQueryUser{0};
} // namespace

char *QueryAIAssistant(const char *prompt, const std::shared_ptr<NetObj> &object, const char *providerSlot, bool withFunctions,
                       uint32_t userId)
{
   s_lastQueryUser = userId;
   Chat chat(object.get(), nullptr, userId, nullptr, false, withFunctions);
   if (providerSlot != nullptr)
      chat.setProviderSlot(providerSlot);
   return chat.sendRequest(prompt, nullptr);
}

uint32_t GetLastAIAssistantQueryUser()
{
   return s_lastQueryUser;
}
