#include "ovcore-nodes-pollers.h"

#include <ovsrvconsole.h>

void ShowPollers(ServerConsole *console)
{
   console->write(L"Type | Object ID | Object name                    | Status\n"
                  L"-----+-----------+--------------------------------+--------------------------\n");
}

void ShowPollerSummary(ServerConsole *console)
{
   console->printf(L"\nStatus .............. %d\nConfiguration ....... %d\nInstance discovery .. %d\nRouting table ....... %d\n"
                   L"Discovery ........... %d\nTopology ............ %d\nICMP ................ %d\nAuto bind ........... %d\n"
                   L"Map update .......... %d\nTotal ............... %d\n\n",
                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
