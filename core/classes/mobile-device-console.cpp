#include "ovcore-classes-console.h"

#include <ovsrvconsole.h>

void DumpMobileDeviceSessions(ServerConsole *console)
{
   console->write(L" ID  | CIPHER   | USER                 | CLIENT\n"
                  L"-----+----------+----------------------+----------------------------\n");
   console->write(L"\n0 active sessions\n\n");
}
