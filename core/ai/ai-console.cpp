// The AI assistant's console listings: memory entries, AI operators, providers and the
// provider slots, so far empty but for the slots, each shown as not defined.
#include "ovcore-ai-console.h"

#include <ovsrvconsole.h>

void ShowAIMemory(ServerConsole *console)
{
   console->printf(L" %-6ls | %-11ls | %-8ls | %-6ls | %-20ls | %-40ls\n", L"ID", L"Scope", L"Scope ID", L"Source", L"Updated", L"Title");
   console->write(L"--------+-------------+----------+--------+----------------------+------------------------------------------\n");
   console->printf(L"\n%d entries\n\n", 0);
}

void ShowAIOperators(ServerConsole *console)
{
   console->printf(L" %-6ls | %-24ls | %-8ls | %-9ls | %-20ls | %-20ls | %9ls | %12ls | %-7ls\n", L"ID", L"Name", L"Enabled", L"State",
                   L"Last execution", L"Next execution", L"Iteration", L"Tokens today", L"Checks");
   console->write(L"--------+--------------------------+----------+-----------+----------------------+----------------------+"
                  L"-----------+--------------+--------\n");
   console->write(L"\n");
}

void ShowAIProviders(ServerConsole *console)
{
   console->write(L"No AI providers configured\n\n");
}

// Every slot is listed, so an operator sees which ones still lack a provider.
void ShowAIProviderSlots(ServerConsole *console)
{
   static const char *const slots[] = {"analytical", "background", "default", "fast", "guard", "interactive"};
   console->write(L" \x1b[1mSlot            | Provider\x1b[0m\n-----------------+----------------------\n");
   for (const char *slot : slots)
      console->printf(L" %-16s| \x1b[33mnot defined\x1b[0m\n", slot);
   console->write(L"\n");
}
