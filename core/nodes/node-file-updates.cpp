// The agent connection through which a node's monitored files send their updates.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>

#define DEBUG_TAG L"file.monitor"

// The connection the agent sends followed files' changes on, kept while
// the node has file monitors. A kept one stays: the agent already sends
// on it, and moving would lose data in between: false then.
bool Node::setFileUpdateConnection(const std::shared_ptr<AgentConnectionEx> &connection)
{
   {
      LockGuard guard(m_mutex);
      if (m_agentState.fileUpdateConnection != nullptr)
         return false;
      m_agentState.fileUpdateConnection = connection;
   }
   connection->enableFileUpdates();
   ovlog_debug_tag(DEBUG_TAG, 6, L"Set file monitor connection for node %ls [%u]", getName(), getId());
   return true;
}

void Node::clearFileUpdateConnection()
{
   {
      LockGuard guard(m_mutex);
      m_agentState.fileUpdateConnection.reset();
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"Cleared file monitor connection for node %ls [%u]", getName(), getId());
}

std::shared_ptr<AgentConnectionEx> Node::getFileUpdateConnection() const
{
   LockGuard guard(m_mutex);
   return m_agentState.fileUpdateConnection;
}
