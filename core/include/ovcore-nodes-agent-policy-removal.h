// The removal of an agent policy from a node none of whose templates carries
// it any more, which works through the node's agent.
//
// Thread-safety: runs as a task on the "MAIN" pool, serialised per node.
#pragma once

#include <memory>

struct AgentPolicyRemovalData;

// Task body of a removal: asks the node's agent to uninstall the policy.
void RemoveAgentPolicy(std::shared_ptr<AgentPolicyRemovalData> data);
