// Start-up and shutdown of the AI assistant and its chat bots; until the assistant is built
// they start nothing and stop nothing.
#include "ovcore-ai.h"

void InitAIAssistant() {}

void LoadChatBots() {}

void ShutdownChatBots() {}

void ShutdownAIMessageManager() {}
