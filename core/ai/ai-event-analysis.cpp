#include "ovcore-ai.h"

void ProcessEventWithAIAssistant(const Event *, const std::shared_ptr<NetObj> &, const wchar_t *) {}

void SpawnIncidentAIAnalysis(uint32_t, int, bool, const wchar_t *) {}
