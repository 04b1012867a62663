// TUNNEL: binding agent tunnels to nodes by hand.
#include "console-commands.h"
#include "ovcore-nodes-tunnel-binding.h"

#include <ovcore-comm-tunnels.h>

#include <ovrcc.h>
#include <ovtext.h>

// The console acts as the system user; an issued certificate carries the
// node's GUID, so the subject method only applies to agents of their own.
static uint32_t BindTunnel(uint32_t tunnelId, uint32_t nodeId)
{
   return BindAgentTunnel(tunnelId, nodeId, 0, MAP_CERTIFICATE_BY_SUBJECT);
}

static uint32_t UnbindTunnel(uint32_t nodeId)
{
   return UnbindAgentTunnel(nodeId, 0);
}

int ConsoleTunnel(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t subcommand[CONSOLE_WORD_SIZE], first[CONSOLE_WORD_SIZE], second[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(ExtractWordW(arguments, subcommand), first), second);
   if (IsCommand(L"BIND", subcommand, 1))
   {
      uint32_t tunnelId = ParseConsoleObjectId(first);
      uint32_t nodeId = ParseConsoleObjectId(second);
      if (tunnelId == 0 || nodeId == 0)
         console->write(L"ERROR: Invalid or missing argument(s)\n\n");
      else
         console->printf(L"Bind tunnel %d to node %d: RCC = %d\n\n", static_cast<int>(tunnelId), static_cast<int>(nodeId),
                         static_cast<int>(BindTunnel(tunnelId, nodeId)));
   }
   else if (IsCommand(L"UNBIND", subcommand, 1))
   {
      uint32_t nodeId = ParseConsoleObjectId(first);
      if (nodeId == 0)
         console->write(L"ERROR: Invalid or missing argument(s)\n\n");
      else
         console->printf(L"Unbind tunnel from node %d: RCC = %d\n\n", static_cast<int>(nodeId), static_cast<int>(UnbindTunnel(nodeId)));
   }
   else
   {
      console->write(L"ERROR: Invalid TUNNEL subcommand\n\n");
   }
   return CONSOLE_CONTINUE;
}
