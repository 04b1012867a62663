// The server console's table of agent tunnels: the bound ones with their nodes, then the
// unbound ones.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm-console.h>

#include <ovsrvconsole.h>

static const wchar_t *YesNo(bool value)
{
   return value ? L"YES" : L"NO";
}

// Rule lines follow the header columns: a dash under every character, a
// plus under every separator.
void ShowAgentTunnels(ServerConsole *console)
{
   console->write(L"\n\x1b[1mBOUND TUNNELS\x1b[0m\n");
   console->write(L" ID  | Node ID | Dir | EP  | Chan. | Peer IP Address          | System Name              | Hostname                 | "
                  L"Platform Name    | Agent Version | Agent Build Tag\n"
                  L"-----+---------+-----+-----+-------+--------------------------+--------------------------+--------------------------+--"
                  L"----------------+---------------+----------------\n");
   ForEachAgentTunnel(true,
                      [console](const AgentTunnel &t)
                      {
                         console->printf(L"%4d | %7u | %-3ls | %-3ls | %5d | %-24ls | %-24ls | %-24ls | %-16ls | %-13ls | %ls\n",
                                         static_cast<int>(t.getId()), t.getNodeId(), t.isInbound() ? L"IN" : L"OUT",
                                         YesNo(t.isExtProvCertificate()), t.getChannelCount(), t.getAddress().toString().cstr(),
                                         TunnelText(t.getSystemName()), t.getHostname(), TunnelText(t.getPlatformName()),
                                         TunnelText(t.getAgentVersion()), TunnelText(t.getAgentBuildTag()));
                      });
   console->write(L"\n\x1b[1mUNBOUND TUNNELS\x1b[0m\n");
   console->write(L" ID  | EP  | Peer IP Address          | System Name              | Hostname                 | Platform Name    | Agent "
                  L"Version | Agent Build Tag\n"
                  L"-----+-----+--------------------------+--------------------------+--------------------------+------------------+-------"
                  L"--------+----------------\n");
   ForEachAgentTunnel(false,
                      [console](const AgentTunnel &t)
                      {
                         console->printf(L"%4d | %-3ls | %-24ls | %-24ls | %-24ls | %-16ls | %-13ls | %ls\n", static_cast<int>(t.getId()),
                                         YesNo(t.isExtProvCertificate()), t.getAddress().toString().cstr(), TunnelText(t.getSystemName()),
                                         t.getHostname(), TunnelText(t.getPlatformName()), TunnelText(t.getAgentVersion()),
                                         TunnelText(t.getAgentBuildTag()));
                      });
}
