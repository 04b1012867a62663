// The console listing of client sessions, none of which exists yet.
#include "ovcore-sessions-console.h"

#include <ovsrvconsole.h>

void DumpClientSessions(ServerConsole *console)
{
   console->write(L" ID  | ADDRESS                        | WEB SERVER           | TYPE    | CIPHER   | USER                 | CLIENT\n"
                  L"-----+--------------------------------+----------------------+---------+----------+----------------------+"
                  L"----------------------------\n");
   console->write(L"\n0 active sessions\n\n");
}
