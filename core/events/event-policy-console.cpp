#include "ovcore-events-console.h"

#include <ovsrvconsole.h>

void ShowEventProcessingPolicyRules(ServerConsole *console)
{
   console->write(
       L" \x1b[1mChain\x1b[0m | \x1b[1mID\x1b[0m  | \x1b[1mGUID\x1b[0m                                 | \x1b[1mVersion\x1b[0m | "
       L"\x1b[1mComment\x1b[0m\n");
   console->write(L"-------+-----+--------------------------------------+---------+------------------------------------------\n");
   console->printf(L"\n%d rules total\n\n", 0);
}
