#include "ovcore-ai.h"

void ProcessEventWithAIAssistant(const Event *, const std::shared_ptr<NetObj> &, const wchar_t *) {}
