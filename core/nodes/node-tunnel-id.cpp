#include "ovcore-nodes-node.h"

uuid Node::getTunnelId() const
{
   LockGuard guard(m_mutex);
   return m_tunnelId;
}

String Node::getAgentCertificateSubject() const
{
   LockGuard guard(m_mutex);
   return m_agentCertSubject;
}

void Node::setTunnelId(const uuid &tunnelId, const wchar_t *certificateSubject)
{
   {
      LockGuard guard(m_mutex);
      m_tunnelId = tunnelId;
      m_agentCertSubject = certificateSubject;
   }
   setModified(CHANGE_NODE_PROPERTIES);
}
