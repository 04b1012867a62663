// The node's single check of NETCONF through its proxy.
#include "node-status-poll.h"

#include <ovlog.h>

// NETCONF sessions through an agent are not built yet, so no server answers.
bool Node::checkNetconfConnection()
{
   uint16_t port;
   bool hasLogin;
   {
      LockGuard guard(m_mutex);
      port = m_netconfPort;
      hasLogin = !m_sshLogin.isEmpty();
   }
   if (isPortBlocked(port, true))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetconfConnection(%ls [%u]): NETCONF port %u blocked by port stop list", name,
                      id, static_cast<uint32_t>(port));
      return false;
   }
   if (!hasLogin)
      return false;
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetconfConnection(%ls [%u]): NETCONF sessions are not available", name, id);
   return false;
}
