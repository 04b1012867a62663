#include "ovcore-ai.h"

void InitAIAssistant() {}

void LoadChatBots() {}

void ShutdownChatBots() {}

void ShutdownAIMessageManager() {}
