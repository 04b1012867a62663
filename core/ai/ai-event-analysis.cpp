// Events handed to the AI assistant with instructions; until the assistant is built none is run.
#include "ovcore-ai.h"

void ProcessEventWithAIAssistant(const Event *, const std::shared_ptr<NetObj> &, const wchar_t *) {}
