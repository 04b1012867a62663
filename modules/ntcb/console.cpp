// The module's console command: "ntcb sessions" lists the terminals'
// sessions; other lines the server did not know are left to other modules.
#include "ntcb-registry.h"

#include <ovcore-server-console.h>

#include <ovsrvconsole.h>
#include <ovtext.h>

bool ProcessNtcbConsoleCommand(const wchar_t *command, ServerConsole *console)
{
   wchar_t word[256];
   const wchar_t *rest = ExtractWordW(command, word);
   if (!IsCommand(L"NTCB", word, 4))
      return false;
   ExtractWordW(rest, word);
   if (IsCommand(L"SESSIONS", word, 2))
      PrintNtcbSessions(console);
   else
      console->printf(L"Invalid NTCB module command\n");
   return true;
}
