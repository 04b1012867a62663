#include "ovcore-ai-usage.h"

AIUsageCounters GetAIUsage()
{
   return AIUsageCounters();
}

bool GetLLMProviderUsage(const wchar_t *, AIUsageCounters *)
{
   return false;
}
