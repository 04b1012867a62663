// Queries to the AI assistant, answered only with the canned text set for them (the user each
// was made for is kept), and the registration of chat bot drivers, which keeps none yet.
#include "ovcore-ai.h"

#include <ovtypes.h>

#include <cstring>
#include <mutex>
#include <string>

static std::mutex s_cannedAnswerLock;
static std::string s_cannedAnswer;
static bool s_hasCannedAnswer = false;
static uint32_t s_lastQueryUser = 0;

void SetAIAssistantCannedAnswer(const char *answer)
{
   std::lock_guard<std::mutex> lock(s_cannedAnswerLock);
   s_hasCannedAnswer = (answer != nullptr);
   s_cannedAnswer = (answer != nullptr) ? answer : "";
}

char *QueryAIAssistant(const char *, const std::shared_ptr<NetObj> &, const char *, bool, uint32_t userId)
{
   std::lock_guard<std::mutex> lock(s_cannedAnswerLock);
   s_lastQueryUser = userId;
   return s_hasCannedAnswer ? strdup(s_cannedAnswer.c_str()) : nullptr;
}

void RegisterChatBotDriver(const wchar_t *, ChatBotDriverFactory) {}

uint32_t GetLastAIAssistantQueryUser()
{
   std::lock_guard<std::mutex> lock(s_cannedAnswerLock);
   return s_lastQueryUser;
}
