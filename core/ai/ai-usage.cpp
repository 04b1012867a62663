// Usage counters of the AI assistant's language-model providers and their table, which has its
// columns and no rows until providers are configured.
#include "ovcore-ai-usage.h"
#include "ovcore-datacoll-item.h"

#include <ovtable.h>

AIUsageCounters GetAIUsage()
{
   return AIUsageCounters();
}

bool GetLLMProviderUsage(const wchar_t *, AIUsageCounters *)
{
   return false;
}

// Until providers are configured the table has its columns and no rows.
void GetLLMProvidersTable(Table *table)
{
   table->addColumn(L"NAME", DCI_DATA_TYPE_STRING, L"Name", true);
   table->addColumn(L"TYPE", DCI_DATA_TYPE_STRING, L"Type");
   table->addColumn(L"MODEL", DCI_DATA_TYPE_STRING, L"Model");
   table->addColumn(L"TOTAL_REQUESTS", DCI_DATA_TYPE_UINT64, L"Total requests");
   table->addColumn(L"TOKENS_IN", DCI_DATA_TYPE_UINT64, L"Tokens in");
   table->addColumn(L"TOKENS_OUT", DCI_DATA_TYPE_UINT64, L"Tokens out");
   table->addColumn(L"FAILED_REQUESTS", DCI_DATA_TYPE_UINT64, L"Failed requests");
}
