#include "ovcore-ai.h"

void SpawnIncidentAIAnalysis(uint32_t, int, bool, const wchar_t *) {}
