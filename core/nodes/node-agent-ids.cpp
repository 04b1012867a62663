// The ids of what a node's agents send on their own, by which duplicates
// of a resent message are told apart, and the agent's restart time.
#include "ovcore-nodes-node.h"

// The caller holds the node's lock.
template <typename Id> static bool AcceptGrowingId(Id *highest, Id id)
{
   if (id <= *highest)
      return false;
   *highest = id;
   return true;
}

// What the node's agents send on their own carries ids that only grow:
// each check is true when the id is above the highest of its kind
// accepted so far, which it then becomes. Under the node's lock, so two
// connections of one node cannot both accept the same id.
bool Node::checkAgentTrapId(uint64_t id)
{
   LockGuard guard(m_mutex);
   return AcceptGrowingId(&m_agentState.lastTrapId, id);
}

bool Node::checkSyslogMessageId(uint64_t id)
{
   LockGuard guard(m_mutex);
   return AcceptGrowingId(&m_agentState.lastSyslogMessageId, id);
}

bool Node::checkWindowsEventId(uint64_t id)
{
   LockGuard guard(m_mutex);
   return AcceptGrowingId(&m_agentState.lastWindowsEventId, id);
}

bool Node::checkAgentPushRequestId(uint64_t id)
{
   LockGuard guard(m_mutex);
   return AcceptGrowingId(&m_agentState.lastPushRequestId, id);
}

// A relay id is the agent's 32-bit message id, which wraps and starts
// again after a restart. Compared as serial numbers, so an id past the
// wrap is newer than the ids just below it; before the first, any is new.
bool Node::checkSNMPTrapId(uint32_t id)
{
   LockGuard guard(m_mutex);
   uint32_t highest = m_agentState.lastSnmpTrapId;
   if ((highest != 0) && (static_cast<int32_t>(id - highest) <= 0))
      return false;
   m_agentState.lastSnmpTrapId = id;
   return true;
}

uint64_t Node::getLastAgentTrapId() const
{
   LockGuard guard(m_mutex);
   return m_agentState.lastTrapId;
}

time_t Node::getAgentRestartTime() const
{
   LockGuard guard(m_mutex);
   return m_agentState.restartTime;
}

// A restarted agent numbers its relayed packets from the start again.
void Node::agentRestarted()
{
   LockGuard guard(m_mutex);
   m_agentState.restartTime = time(nullptr);
   m_agentState.lastSnmpTrapId = 0;
}

void Node::setAgentRestartTime(time_t restartTime)
{
   LockGuard guard(m_mutex);
   m_agentState.restartTime = restartTime;
}
