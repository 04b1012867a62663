// The console listings of users and authentication tokens, so far only their headings.
#include "ovcore-security-console.h"

#include <ovsrvconsole.h>

void DumpUsers(ServerConsole *console)
{
   console->write(L"Login name           GUID                                 System rights\n"
                  L"-----------------------------------------------------------------------\n");
   console->write(L"\n");
}

void ShowAuthenticationTokens(ServerConsole *console)
{
   console->printf(L" %-10ls | %-10ls | %-12ls | %-6ls | %-24ls | %ls\n", L"ID", L"Type", L"Token", L"UID", L"User name", L"Expires at");
   console->write(L"------------+------------+--------------+--------+--------------------------+----------------------\n");
}
