// The node's own steps of the poll manager's due tests: the restart wait,
// the admission rule and taking a poll's pending state. Only the node's
// .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct PollLockRule;

struct NodePollLocks
{
   static bool isInRestartWait(const Node &node, time_t now);
   static bool isPollAdmitted(const Node &node, PollState &state, const PollLockRule &rule, uint32_t interval, bool *forcedOut);
   static bool lockForPoll(Node &node, PollState &state, const PollLockRule &rule, uint32_t interval, bool (*extraCondition)(Node &));
   static bool isOutsideCluster(Node &node);
   // Whether the node's agent restarted less than "Agent.RestartWaitTime"
   // ago (or in this second).
   static bool isAgentRestartWaitActive(const Node &node);
};
