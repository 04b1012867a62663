// The agent tunnel a node accepts and the subject of its agent's
// certificate, as the tunnel code binds and unbinds them.
#include "ovcore-nodes-node.h"

#include <ovlog.h>

// The tunnel whose certificate (CN) the node accepts, null for none, and
// that certificate's subject (null as empty); a change is saved with
// the node, the pair it already has changes nothing.
uuid Node::getTunnelId() const
{
   LockGuard guard(m_mutex);
   return m_agent.tunnelId;
}

String Node::getAgentCertificateSubject() const
{
   LockGuard guard(m_mutex);
   return m_agent.certificateSubject;
}

void Node::setTunnelId(const uuid &tunnelId, const wchar_t *certificateSubject)
{
   const wchar_t *subject = (certificateSubject != nullptr) ? certificateSubject : L"";
   {
      LockGuard guard(m_mutex);
      if (m_agent.tunnelId.equals(tunnelId) && (wcscmp(m_agent.certificateSubject.cstr(), subject) == 0))
         return;
      m_agent.tunnelId = tunnelId;
      m_agent.certificateSubject = certificateSubject;
      // Saved with the node; clients learn of it with the node's next change.
      setModified(CHANGE_NODE_PROPERTIES, false);
   }
   if (!tunnelId.isNull())
      ovlog_debug_tag(L"node.agent", 4, L"Tunnel ID for node %ls [%d] set to %ls", name, static_cast<int>(id), tunnelId.toString().cstr());
   if (certificateSubject != nullptr)
      ovlog_debug_tag(L"node.agent", 4, L"Agent certificate subject for node %ls [%d] set to %ls", name, static_cast<int>(id),
                      certificateSubject);
}
