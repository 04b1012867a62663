// Usage counters of the AI assistant's language-model providers by name and
// their internal table, one row per configured provider.
#include "ovcore-ai-providers.h"
#include "ovcore-ai-usage.h"
#include "ovcore-dc-services-data-types.h"

#include <ovtable.h>
#include <ovunicode.h>

#include <strings.h>

bool GetLLMProviderUsage(const wchar_t *name, AIUsageCounters *usage)
{
   for (const LLMProviderSlots &entry : GetLLMProvidersWithSlots())
   {
      const LLMProvider &provider = *entry.provider;
      if (wcscasecmp(provider.getName().c_str(), name) != 0)
         continue;
      usage->totalRequests = provider.getRequests();
      usage->failedRequests = provider.getFailures();
      usage->tokensIn = provider.getInputTokens();
      usage->tokensOut = provider.getOutputTokens();
      return true;
   }
   return false;
}

void GetLLMProvidersTable(Table *table)
{
   table->addColumn(L"NAME", DCI_DATA_TYPE_STRING, L"Name", true);
   table->addColumn(L"TYPE", DCI_DATA_TYPE_STRING, L"Type");
   table->addColumn(L"MODEL", DCI_DATA_TYPE_STRING, L"Model");
   table->addColumn(L"TOTAL_REQUESTS", DCI_DATA_TYPE_COUNTER64, L"Total Requests");
   table->addColumn(L"TOKENS_IN", DCI_DATA_TYPE_COUNTER64, L"Input Tokens");
   table->addColumn(L"TOKENS_OUT", DCI_DATA_TYPE_COUNTER64, L"Output Tokens");
   table->addColumn(L"FAILED_REQUESTS", DCI_DATA_TYPE_COUNTER64, L"Failed Requests");
   for (const LLMProviderSlots &entry : GetLLMProvidersWithSlots())
   {
      const LLMProvider &provider = *entry.provider;
      table->addRow();
      table->set(0, provider.getName().c_str());
      table->setPreallocated(1, WideStringFromUTF8String(LLMProviderTypeName(provider.getConfig().type)));
      table->setPreallocated(2, WideStringFromUTF8String(provider.getConfig().model));
      table->set(3, provider.getRequests());
      table->set(4, provider.getInputTokens());
      table->set(5, provider.getOutputTokens());
      table->set(6, provider.getFailures());
   }
}
