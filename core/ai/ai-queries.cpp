#include "ovcore-ai.h"

char *QueryAIAssistant(const char *, const std::shared_ptr<NetObj> &, const char *, bool, uint32_t)
{
   return nullptr;
}

void RegisterChatBotDriver(const wchar_t *, ChatBotDriverFactory) {}
