// The AI assistant's analysis of an incident; until the assistant is built none is started.
#include "ovcore-ai.h"

void SpawnIncidentAIAnalysis(uint32_t, int, bool, const wchar_t *) {}
