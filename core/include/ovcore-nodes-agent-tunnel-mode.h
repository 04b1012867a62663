// When the server opens TLS tunnels to agents itself ("reverse" tunnels):
// the mode taken from "Agent.TLS.ReverseTunnels".
//
// Thread-safety: one writer (start-up and the configuration change handler),
// any number of readers.
#pragma once

#include <cstdint>

#define AGENT_REVERSE_TUNNELS_DISABLED 0
#define AGENT_REVERSE_TUNNELS_ALLOWED 1
#define AGENT_REVERSE_TUNNELS_PREFERRED 2

extern uint32_t g_agentReverseTunnelMode;

// Re-reads the variable; values above 2, and negative ones, give PREFERRED.
void UpdateAgentReverseTunnelMode();
