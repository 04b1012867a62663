// The AI assistant's console listings: memory entries (pending ones
// marked), AI operators, the configured providers and the provider slots.
#include "ai-operator-instance.h"
#include "ovcore-ai-console.h"
#include "ovcore-ai-memory.h"
#include "ovcore-ai-operators.h"
#include "ovcore-ai-providers.h"

#include <ovsrvconsole.h>
#include <ovtext.h>

void ShowAIMemory(ServerConsole *console)
{
   console->printf(L" %-6ls | %-11ls | %-8ls | %-6ls | %-20ls | %-40ls\n", L"ID", L"Scope", L"Scope ID", L"Source", L"Updated", L"Title");
   console->write(L"--------+-------------+----------+--------+----------------------+------------------------------------------\n");
   std::vector<std::shared_ptr<AIMemoryEntry>> entries = GetAIMemoryEntries();
   wchar_t updated[64];
   for (const auto &entry : entries)
      console->printf(L" %-6u | %-11hs | %-8u | %-6ls | %-20ls | %hs%ls%ls\n", entry->getId(), AIMemoryScopeName(entry->getScope()),
                      entry->getScopeId(), entry->isCreatedByModel() ? L"model" : L"human", FormatTimestamp(static_cast<time_t>(entry->getUpdatedAt()), updated),
                      entry->getTitle().c_str(), entry->isLocked() ? L" [locked]" : L"", entry->isPending() ? L" [pending]" : L"");
   console->printf(L"\n%d entries\n\n", static_cast<int>(entries.size()));
}

void ShowAIOperators(ServerConsole *console)
{
   console->printf(L" %-6ls | %-24ls | %-8ls | %-9ls | %-20ls | %-20ls | %9ls | %12ls | %-7ls\n", L"ID", L"Name", L"Enabled", L"State",
                   L"Last execution", L"Next execution", L"Iteration", L"Tokens today", L"Checks");
   console->write(L"--------+--------------------------+----------+-----------+----------------------+----------------------+"
                  L"-----------+--------------+--------\n");
   for (const auto &instance : GetAIOperatorInstances())
      instance->printConsoleLine(console);
   console->write(L"\n");
}

void ShowAIProviders(ServerConsole *console)
{
   std::vector<LLMProviderSlots> providers = GetLLMProvidersWithSlots();
   if (providers.empty())
   {
      console->write(L"No AI providers configured\n\n");
      return;
   }
   std::shared_ptr<LLMProvider> defaultProvider = GetDefaultLLMProvider();
   console->write(L"\n");
   for (const LLMProviderSlots &entry : providers)
   {
      const LLMProvider &provider = *entry.provider;
      const LLMProviderConfig &config = provider.getConfig();
      console->printf(L"Name            : %ls%ls\n", provider.getName().c_str(), (entry.provider == defaultProvider) ? L" (default)" : L"");
      console->printf(L"Type            : %s\n", (config.type <= LLM_PROVIDER_MISTRAL) ? LLMProviderTypeName(config.type) : "Ollama");
      console->printf(L"Model           : %s\n", config.model);
      console->printf(L"URL             : %s\n", config.url);
      console->printf(L"Verify SSL      : %ls\n", config.verifySSL ? L"yes" : L"no");
      LLMContextWindowSource source;
      int window = provider.getContextWindow(&source);
      if (window > 0)
         console->printf(L"Context window  : %d (%s)\n", window, LLMContextWindowSourceName(source));
      else
         console->printf(L"Context window  : unknown%ls\n", provider.wereLimitsRequested() ? L"" : L" (model limits not requested yet)");
      if (provider.getReportedMaxOutputTokens() > 0)
         console->printf(L"Max output      : %d\n", provider.getReportedMaxOutputTokens());
      std::string slots;
      for (const std::string &slot : entry.slots)
         slots.append(slots.empty() ? "" : ", ").append(slot);
      console->printf(L"Slots           : %s\n", slots.c_str());
      console->printf(L"Total requests  : %llu\n", static_cast<unsigned long long>(provider.getRequests()));
      console->printf(L"Failed requests : %llu\n", static_cast<unsigned long long>(provider.getFailures()));
      console->printf(L"Input tokens    : %llu\n", static_cast<unsigned long long>(provider.getInputTokens()));
      console->printf(L"Output tokens   : %llu\n\n", static_cast<unsigned long long>(provider.getOutputTokens()));
   }
}

// Every slot is listed, so an operator sees which ones still lack a provider.
void ShowAIProviderSlots(ServerConsole *console)
{
   static const char *const slots[] = {"analytical", "background", "default", "fast", "guard", "interactive"};
   console->write(L" \x1b[1mSlot            | Provider\x1b[0m\n-----------------+----------------------\n");
   for (const char *slot : slots)
   {
      std::shared_ptr<LLMProvider> provider = GetLLMProviderOfSlot(slot);
      if (provider != nullptr)
         console->printf(L" %-16s| %ls\n", slot, provider->getName().c_str());
      else
         console->printf(L" %-16s| \x1b[33mnot defined\x1b[0m\n", slot);
   }
   console->write(L"\n");
}
