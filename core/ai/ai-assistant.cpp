// Start-up and shutdown of the AI assistant; until the assistant is built they start nothing
// and stop nothing.
#include "ovcore-ai.h"

void InitAIAssistant() {}

void ShutdownAIMessageManager() {}
