// SHOW views whose data other subsystems own and print themselves: AI,
// users and tokens, discovery, event processing, objects, pollers,
// sessions, the syncer and agent tunnels.
#include "console-show.h"

#include "ovcore-ai-console.h"
#include "ovcore-classes-console.h"
#include "ovcore-comm-console.h"
#include "ovcore-events-console.h"
#include "ovcore-events-statistics.h"
#include "ovcore-nodes-pollers.h"
#include "ovcore-objects-console.h"
#include "ovcore-security-console.h"
#include "ovcore-sessions-console.h"
#include "ovcore-topology-discovery.h"

#include <ovtext.h>

#include <cwchar>

void ShowAI(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t what[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, what);
   if (IsCommand(L"MEMORY", what, 1))
      ShowAIMemory(console);
   else if (IsCommand(L"OPERATORS", what, 1))
      ShowAIOperators(console);
   else if (IsCommand(L"PROVIDERS", what, 1))
      ShowAIProviders(console);
   else if (IsCommand(L"SLOTS", what, 1))
      ShowAIProviderSlots(console);
   else
      console->write(L"Usage: SHOW AI OPERATORS | PROVIDERS | SLOTS\n\n");
}

void ShowAuthTokens(const wchar_t *, ServerConsole *console)
{
   ShowAuthenticationTokens(console);
}

void ShowDiscovery(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t what[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, what);
   if (IsCommand(L"RANGES", what, 1))
      ShowActiveDiscoveryState(console);
   else
      console->write(L"Invalid subcommand\n");
}

void ShowEventPolicy(const wchar_t *, ServerConsole *console)
{
   ShowEventProcessingPolicyRules(console);
}

void ShowEventProcessors(const wchar_t *, ServerConsole *console)
{
   std::vector<EventProcessingThreadStats> threads = GetEventProcessingThreadStats();
   if (threads.empty())
   {
      console->write(L"Parallel event processing is disabled\n");
      return;
   }
   console->write(L" \x1b[1mID\x1b[0m  | \x1b[1mQueue\x1b[0m | \x1b[1mBindings\x1b[0m | \x1b[1mWait time\x1b[0m | \x1b[1mProcessed\x1b[0m\n"
                  L"-----+-------+----------+-----------+-----------\n");
   for (size_t i = 0; i < threads.size(); i++)
      console->printf(L" %-3d | %-5u | %-8u | %-9u | %llu\n", static_cast<int>(i + 1), threads[i].queueSize, threads[i].bindings,
                      threads[i].averageWaitTime, static_cast<unsigned long long>(threads[i].processedEvents));
}

// The filter is the rest of the line without its outer blanks.
void ShowObjects(const wchar_t *arguments, ServerConsole *console)
{
   String filter = String(arguments).trimmed();
   DumpObjects(console, filter.isEmpty() ? nullptr : filter.cstr());
}

void ShowParents(const wchar_t *arguments, ServerConsole *console)
{
   String object = String(arguments).trimmed();
   if (object.isEmpty())
   {
      console->write(L"ERROR: Missing object ID or name\n\n");
      return;
   }
   ShowObjectParents(console, object);
}

void ShowPollerList(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t what[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, what);
   if (IsCommand(L"SUMMARY", what, 1))
      ShowPollerSummary(console);
   else
      ShowPollers(console);
}

void ShowSessions(const wchar_t *, ServerConsole *console)
{
   console->write(L"\n\x1b[1mCLIENT SESSIONS\x1b[0m\n");
   DumpClientSessions(console);
   console->write(L"\n\x1b[1mMOBILE DEVICE SESSIONS\x1b[0m\n");
   DumpMobileDeviceSessions(console);
}

void ShowSyncer(const wchar_t *, ServerConsole *console)
{
   ShowSyncerStatistics(console);
}

void ShowTunnels(const wchar_t *, ServerConsole *console)
{
   ShowAgentTunnels(console);
}

void ShowUsers(const wchar_t *, ServerConsole *console)
{
   DumpUsers(console);
}
