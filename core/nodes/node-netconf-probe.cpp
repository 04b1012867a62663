// The configuration poll's NETCONF probe, through the node's NETCONF proxy
// with the node's SSH credentials.
#include "ovcore-nodes-netconf-check.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>

#define NETCONF_PROBE_TAG L"poll.conf"

bool Node::confPollNetconf()
{
   InetAddress address = getPrimaryIpAddress();
   if ((getFlags() & (NF_DISABLE_SSH | NF_DISABLE_NETCONF)) || !IsUsableUnicastAddress(address))
      return false;
   uint16_t port;
   {
      LockGuard guard(m_mutex);
      port = m_remoteAccess.netconfPort;
   }
   if (isPortBlocked(port, true))
   {
      sendPollerMsg(L"   NETCONF check skipped (port blocked by port stop list)\r\n");
      ovlog_debug_tag(NETCONF_PROBE_TAG, 7, L"ConfPoll(%ls): NETCONF check skipped (port %u blocked by port stop list)", name,
                      static_cast<uint32_t>(port));
      return false;
   }
   sendPollerMsg(L"   Checking NETCONF connectivity...\r\n");
   String login = getSshLogin();
   if (login.isEmpty())
   {
      ovlog_debug_tag(NETCONF_PROBE_TAG, 7, L"ConfPoll(%ls): NETCONF check skipped (no SSH credentials)", name);
      return false;
   }
   StringList capabilities;
   if (!NetconfCheckConnection(getEffectiveProxy(ProxyKind::NETCONF), address, port, login, getSshPassword(), getSshKeyId(), &capabilities))
   {
      sendPollerMsg(L"   Cannot connect to NETCONF\r\n");
      ovlog_debug_tag(NETCONF_PROBE_TAG, 6, L"ConfPoll(%ls): NETCONF unreachable", name);
      return false;
   }
   sendPollerMsg(L"\x7Fi"
                 L"   NETCONF connection is available\r\n");
   ovlog_debug_tag(NETCONF_PROBE_TAG, 7, L"ConfPoll(%ls): NETCONF connected (%d capabilities)", name, capabilities.size());
   bool changed = updateCapabilities(NC_IS_NETCONF, true);
   {
      LockGuard guard(m_mutex);
      m_remoteAccess.netconfCapabilities = std::move(capabilities);
   }
   NodeConfPollSteps::onProbeReachedNode(*this);
   return changed;
}

StringList Node::getNetconfCapabilities() const
{
   LockGuard guard(m_mutex);
   return m_remoteAccess.netconfCapabilities;
}
