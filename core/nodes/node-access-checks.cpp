// The node's single check of NETCONF through its proxy.
#include "node-status-poll.h"

#include "ovcore-nodes-netconf-check.h"

#include <ovlog.h>

bool Node::checkNetconfConnection()
{
   NetconfTarget target = getNetconfTarget();
   if (isPortBlocked(target.port, true))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetconfConnection(%ls [%u]): NETCONF port %u blocked by port stop list", name,
                      id, static_cast<uint32_t>(target.port));
      return false;
   }
   if (target.login.isEmpty())
      return false;
   return NetconfCheckConnection(getEffectiveProxy(ProxyKind::NETCONF), target.address, target.port, target.login, target.password, target.keyId,
                                 nullptr);
}
