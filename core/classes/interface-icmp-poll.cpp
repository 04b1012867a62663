// The interface's states by ICMP, when neither its node's agent nor SNMP
// gives them: pinged by the server itself or through a proxy node's agent;
// and the statistics its node collects of the pings to it.
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-node-access.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-node-capabilities.h"

#include <ovlog.h>
#include <ovping.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <cwchar>

// What a proxy answers when the address did not reply in time.
static const int PROXY_PING_TIMEOUT = 10000;

// A proxy given by the caller is used first, then one from the interface's zone when zoning is on
// and the zone is not 0; otherwise the server pings by itself. The direct way sets both states
// every time. The proxy way leaves them as the caller passed them when no proxy could tell, so
// callers must initialise them.
void Interface::icmpStatusPoll(uint32_t, uint32_t proxyNodeId, Cluster *cluster, InterfaceAdminState *adminState,
                               InterfaceOperState *operState)
{
   int32_t zoneUIN = getZoneUIN();
   if (proxyNodeId == 0 && IsServerFlagSet(AF_ENABLE_ZONING) && zoneUIN != 0)
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
      std::shared_ptr<NetObj> node = getParentNodeObject();
      // A zone that cannot be found gives 0, which leads to the direct ping below.
      proxyNodeId = (zone != nullptr) ? zone->getAvailableProxyNodeId(node.get()) : 0;
   }

   if (proxyNodeId != 0)
   {
      // A reply of 12 sets both states to up, 10000 sets unknown and down, and -1 changes neither.
      int result = pingViaProxy(proxyNodeId, cluster);
      if (result >= PROXY_PING_TIMEOUT)
      {
         *adminState = IF_ADMIN_STATE_UNKNOWN;
         *operState = IF_OPER_STATE_DOWN;
      }
      else if (result >= 0)
      {
         *adminState = IF_ADMIN_STATE_UP;
         *operState = IF_OPER_STATE_UP;
      }
      return;
   }

   // Silence does not show whether the interface was switched off or has failed, so the
   // administrative state becomes unknown, not down. An interface with no address to ping also
   // ends here as down, because pingDirectly starts from ICMP_TIMEOUT.
   int result = pingDirectly(cluster);
   *adminState = (result == ICMP_SUCCESS) ? IF_ADMIN_STATE_UP : IF_ADMIN_STATE_UNKNOWN;
   *operState = (result == ICMP_SUCCESS) ? IF_OPER_STATE_UP : IF_OPER_STATE_DOWN;
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): ping result %d, adminState=%d, operState=%d", id, name, result,
                   *adminState, *operState);
}

// The reply in milliseconds, PROXY_PING_TIMEOUT or more when the address
// did not answer, -1 when no proxy could tell.
int Interface::pingViaProxy(uint32_t proxyNodeId, Cluster *cluster)
{
   sendPollerMsg(L"      Starting ICMP ping via proxy\r\n");
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): ping via proxy [%u]", id, name, proxyNodeId);
   std::shared_ptr<NetObj> proxy = FindObjectById(proxyNodeId, OBJECT_NODE);
   // A proxy node without a native agent is treated like a missing one, since the ping is
   // requested as an agent metric.
   if (proxy == nullptr || !(NodeCapabilities(*proxy) & NC_IS_NATIVE_AGENT))
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): proxy node not available", id, name);
      sendPollerMsg(L"\x7F"
                    L"e      ICMP proxy not available\r\n");
      return -1;
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): proxy node found: %ls", id, name, proxy->getName());
   std::shared_ptr<AgentConnectionEx> connection = AcquireIcmpProxyConnection(*proxy);
   if (connection == nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): cannot connect to agent on proxy node", id, name);
      sendPollerMsg(L"\x7F"
                    L"e      Unable to establish connection with proxy node\r\n");
      return -1;
   }

   // The value -1 stays if there is no address to ping or no request succeeds. The loop goes on
   // after -1 or a timeout and stops at the first real reply: 10000 followed by 15 returns 15. A
   // request that fails with another error keeps the earlier result, so a timeout seen before it
   // still counts.
   int result = -1;
   InetAddressList addresses = pingableAddresses(cluster);
   for (int i = 0; i < addresses.size() && (result == -1 || result == PROXY_PING_TIMEOUT); i++)
   {
      wchar_t metric[128], reply[64];
      swprintf(metric, 128, L"Icmp.Ping(%ls)", addresses.get(i).toString().cstr());
      uint32_t rcc = connection->getParameter(metric, reply, 64);
      if (rcc == ERR_SUCCESS)
      {
         ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): proxy response: \"%ls\"", id, name, reply);
         wchar_t *end;
         long value = wcstol(reply, &end, 10);
         // The whole reply must be a number: "12" gives 12, while an empty reply or "12ms" gives
         // -1.
         result = (end != reply && *end == 0) ? static_cast<int>(value) : -1;
      }
      else if (rcc == ERR_UNKNOWN_METRIC || rcc == ERR_UNSUPPORTED_METRIC)
      {
         // The agent lacks the metric itself, so asking it about the remaining addresses would
         // bring the same answer.
         ovlog_debug_tag(
             STATUS_POLL_TAG, 5,
             L"Interface::StatusPoll(%d,%ls): ICMP ping metric is not supported by proxy agent (PING subagent may not be loaded)", id,
             name);
         sendPollerMsg(L"\x7Fw      ICMP ping metric is not supported by proxy agent (PING subagent may not be loaded)\r\n");
         break;
      }
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): response time %d", id, name, result);
   return result;
}

// The last ping's result, ICMP_TIMEOUT when there was nothing to ping.
int Interface::pingDirectly(Cluster *cluster)
{
   sendPollerMsg(L"      Starting ICMP ping\r\n");
   uint32_t result = ICMP_TIMEOUT;
   InetAddressList addresses = pingableAddresses(cluster);
   // One answering address is enough, so the remaining ones are not pinged after a success.
   for (int i = 0; i < addresses.size() && result != ICMP_SUCCESS; i++)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"Interface::StatusPoll(%d,%ls): calling IcmpPing(%ls,3,%u,%u)", id, name,
                      addresses.get(i).toString().cstr(), g_icmpPingTimeout, g_icmpPingSize);
      result = IcmpPing(addresses.get(i), 3, g_icmpPingTimeout, nullptr, g_icmpPingSize, false);
   }
   return static_cast<int>(result);
}

// Leaves out addresses that are not valid unicast and, when a cluster is given, its sync
// addresses. It works on its own copy of the list, so the slow pings that follow do not depend on
// the interface's list staying unchanged.
InetAddressList Interface::pingableAddresses(Cluster *cluster) const
{
   InetAddressList all = getIpAddressList(), pingable;
   for (int i = 0; i < all.size(); i++)
   {
      const InetAddress &address = all.get(i);
      if (address.isValidUnicast() && (cluster == nullptr || !cluster->isSyncAddr(address)))
         pingable.add(address);
   }
   return pingable;
}

// The node keeps the interface's statistics under its name, as the "N:" target of an ICMP metric.
bool Interface::getIcmpStatistic(IcmpStatFunction function, wchar_t *buffer, size_t size) const
{
   std::shared_ptr<NetObj> node = getParentNodeObject();
   if (node == nullptr)
      return false;
   // An interface named eth0 gives X(N:eth0). The name must match the one the node collects under,
   // or no statistics are found.
   String metric = String(L"X(N:") + getName() + L")";
   return GetNodeIcmpStatistic(*node, metric.cstr(), function, buffer, size) == DCE_SUCCESS;
}
