// The mode of reverse agent TLS tunnels, read again from the configuration when it changes.
#include "ovcore-nodes-agent-tunnel-mode.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>

#include <algorithm>

uint32_t g_agentReverseTunnelMode = AGENT_REVERSE_TUNNELS_PREFERRED;

void UpdateAgentReverseTunnelMode()
{
   uint32_t mode = std::min(static_cast<uint32_t>(ConfigReadInt(L"Agent.TLS.ReverseTunnels", 2)), 2u);
   __atomic_store_n(&g_agentReverseTunnelMode, mode, __ATOMIC_SEQ_CST);
   const wchar_t *names[] = {L"DISABLED", L"ALLOWED", L"PREFERRED"};
   ovlog_debug_tag(L"node.agent", 2, L"Reverse agent TLS tunnel mode set to %ls", names[mode]);
}
