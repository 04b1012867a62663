#include "ovcore-comm-console.h"

#include <ovsrvconsole.h>

// Rule lines follow the header columns: a dash under every character, a
// plus under every separator.
void ShowAgentTunnels(ServerConsole *console)
{
   console->write(L"\n\x1b[1mBOUND TUNNELS\x1b[0m\n");
   console->write(L" ID  | Node ID | Dir | EP  | Chan. | Peer IP Address          | System Name              | Hostname                 | "
                  L"Platform Name    | Agent Version | Agent Build Tag\n"
                  L"-----+---------+-----+-----+-------+--------------------------+--------------------------+--------------------------+--"
                  L"----------------+---------------+----------------\n");
   console->write(L"\n\x1b[1mUNBOUND TUNNELS\x1b[0m\n");
   console->write(L" ID  | EP  | Peer IP Address          | System Name              | Hostname                 | Platform Name    | Agent "
                  L"Version | Agent Build Tag\n"
                  L"-----+-----+--------------------------+--------------------------+--------------------------+------------------+-------"
                  L"--------+----------------\n");
}
