// A node's primary agent connection and when connecting last failed.
//
// Thread-safety: a member of its node; connection and lastConnectFailure
// are read and written under lock, and reverseTunnelLock lets one thread
// at a time open a tunnel to the agent.
#pragma once

#include "ovcore-nodes-agent-lock.h"

#include <ctime>
#include <memory>
#include <ovmutex.h>

class AgentConnectionEx;

struct NodeAgentLink
{
   AgentConnectionLock lock;
   std::shared_ptr<AgentConnectionEx> connection;
   time_t lastConnectFailure = 0;
   Mutex reverseTunnelLock;
};
