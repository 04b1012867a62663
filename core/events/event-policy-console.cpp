// The server console's table of the event processing policy's rules, by chain.
#include "ovcore-events-console.h"
#include "ovcore-events-policy.h"

#include <ovsrvconsole.h>

// Prints the rules of every chain as rows of one fixed-width table and closes it with a count. The
// rows are written under the policy's read lock, the header and the total outside it. With no
// policy object the same header and a total of 0 are printed, so the output keeps its shape.
static void PrintRuleTableHeader(ServerConsole *console)
{
   console->printf(
       L" \x1b[1mChain\x1b[0m | \x1b[1mID\x1b[0m  | \x1b[1mGUID\x1b[0m                                 | \x1b[1mVersion\x1b[0m | "
       L"\x1b[1mComment\x1b[0m\n");
   console->printf(L"-------+-----+--------------------------------------+---------+------------------------------------------\n");
}

static void PrintRuleTableTotal(ServerConsole *console, int count)
{
   console->printf(L"\n%d rules total\n\n", count);
}

void EventProcessingPolicy::showRules(ServerConsole *console)
{
   PrintRuleTableHeader(console);
   int count = 0;
   readLock();
   forEachRule(
       [console, &count](const std::shared_ptr<EPRule> &rule, EventPolicyChain *chain)
       {
          // The ID column is one higher than the stored ID: the rule with ID 0 is shown as 1.
          console->printf(L" %5u | %3d | %ls | %7u | %ls\n", chain->getId(), rule->getId() + 1, rule->getGuid().toString().cstr(),
                          rule->getVersion(), rule->getComments().cstr());
          count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   unlock();
   PrintRuleTableTotal(console, count);
}

// Before the event subsystem starts the table is empty.
void ShowEventProcessingPolicyRules(ServerConsole *console)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy != nullptr)
   {
      policy->showRules(console);
      return;
   }
   PrintRuleTableHeader(console);
   PrintRuleTableTotal(console, 0);
}
