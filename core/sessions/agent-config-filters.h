// The stored agent configurations as agents' requests use them: in sequence
// order, each filter compiled once after every change of agent_configs
// rather than for every request, so a peer that has not logged in cannot
// make the server compile scripts at will.
//
// Thread-safety: any thread; the list handed out stays valid while held.
#pragma once

#include <ovsharedstring.h>

#include <cstdint>
#include <memory>
#include <vector>

class OVSL_Program;

struct AgentConfigFilter
{
   uint32_t id;
   SharedString file; // null when the column is
   // Null when the filter did not compile (reported once, at compilation).
   std::shared_ptr<OVSL_Program> program;
};

// Null when the configurations cannot be read (tried again next time).
std::shared_ptr<const std::vector<AgentConfigFilter>> GetAgentConfigFilters();
// Called after every change of agent_configs is committed.
void InvalidateAgentConfigFilters();
