// Usage of the AI assistant's language-model providers: requests, failures
// and tokens, for the whole server and per provider. Until the assistant is
// built nothing is counted and there are no providers.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

class Table;

struct AIUsageCounters
{
   uint64_t totalRequests = 0;
   uint64_t failedRequests = 0;
   uint64_t tokensIn = 0;
   uint64_t tokensOut = 0;
};

AIUsageCounters GetAIUsage();
// False when no provider has that name.
bool GetLLMProviderUsage(const wchar_t *providerName, AIUsageCounters *usage);
// One row per provider: "NAME" (instance), "TYPE", "MODEL", "TOTAL_REQUESTS",
// "TOKENS_IN", "TOKENS_OUT", "FAILED_REQUESTS".
void GetLLMProvidersTable(Table *table);
