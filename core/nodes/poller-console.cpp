// The console listings of the running pollers: each one with its object and status, and the
// count of each type.
#include "ovcore-nodes-pollers.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-poller-info.h"

#include <ovsrvconsole.h>

static const wchar_t *PollerTypeCode(PollType type)
{
   static const wchar_t *const codes[] = {L"STAT", L"CONF", L"INST", L"ROUT", L"DISC", L"TOPO", L"ICMP", L"BIND", L"MAP "};
   return codes[static_cast<int>(type)];
}

void ShowPollers(ServerConsole *console)
{
   console->write(L"Type | Object ID | Object name                    | Status\n"
                  L"-----+-----------+--------------------------------+--------------------------\n");
   ForEachPoller(
       [console](const PollerInfo &poller)
       {
          const NetObj &object = *poller.getObject();
          console->printf(L"%ls | %9d | %-30.30ls | %ls\n", PollerTypeCode(poller.getType()), object.getId(), object.getName(),
                          poller.getStatus().cstr());
       });
}

void ShowPollerSummary(ServerConsole *console)
{
   int counts[9] = {};
   int total = 0;
   ForEachPoller(
       [&counts, &total](const PollerInfo &poller)
       {
          counts[static_cast<int>(poller.getType())]++;
          total++;
       });
   console->printf(L"\nStatus .............. %d\nConfiguration ....... %d\nInstance discovery .. %d\nRouting table ....... %d\n"
                   L"Discovery ........... %d\nTopology ............ %d\nICMP ................ %d\nAuto bind ........... %d\n"
                   L"Map update .......... %d\nTotal ............... %d\n\n",
                   counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7], counts[8], total);
}
