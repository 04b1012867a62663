// Whether a scheduled poll of a node is due, and the taking of it: at most
// one poll of each type is pending per node. The checks that reach other
// objects (cluster membership, the proxies' agents) run only when the
// node's own conditions hold and never under the node's mutex, so that two
// nodes serving as each other's proxy cannot block each other.
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "node-poll-locks-internal.h"

#include <ovsrvflags.h>

// What a scheduled poll of one type requires of the node besides its
// interval; forcedFlag 0: the type has no forced path. The first
// configuration poll comes at once and the status polls right behind it;
// nothing fixes when the others first run, so they are spread over their
// interval (PollState::isSpreadDueAt).
struct PollLockRule
{
   uint32_t disableFlag;
   uint32_t requiredRuntimeFlags;
   uint32_t forbiddenRuntimeFlags;
   bool checksRestartWait;
   uint32_t forcedFlag;
   bool spreadsFirstRun;
};

namespace
{
const PollLockRule STATUS_POLL_RULE = {NF_DISABLE_STATUS_POLL, 0, NDF_AWAITING_FIRST_CONF_POLL, true, NDF_STATUS_POLL_FORCED, false};
const PollLockRule CONFIGURATION_POLL_RULE = {NF_DISABLE_CONF_POLL, 0, 0, true, NDF_CONFIGURATION_POLL_FORCED, false};
const PollLockRule DISCOVERY_POLL_RULE = {NF_DISABLE_DISCOVERY_POLL, NDF_CONFIGURATION_POLL_PASSED, 0, true, 0, true};
const PollLockRule ROUTING_TABLE_POLL_RULE = {NF_DISABLE_ROUTE_POLL, NDF_CONFIGURATION_POLL_PASSED, 0, true, 0, true};
const PollLockRule TOPOLOGY_POLL_RULE = {NF_DISABLE_TOPOLOGY_POLL, NDF_CONFIGURATION_POLL_PASSED, 0, true, 0, true};
const PollLockRule ICMP_POLL_RULE = {0, 0, NDF_AWAITING_FIRST_CONF_POLL, false, 0, true};
} // namespace

// Called under the node's mutex.
bool NodePollLocks::isInRestartWait(const Node &node, time_t now)
{
   return node.m_agentState.restartTime + static_cast<time_t>(g_agentRestartWaitTime) >= now;
}

bool NodePollLocks::isAgentRestartWaitActive(const Node &node)
{
   LockGuard guard(node.m_mutex);
   return isInRestartWait(node, time(nullptr));
}

static bool IsProxyInRestartWait(uint32_t proxyId)
{
   if (proxyId == 0)
      return false;
   std::shared_ptr<NetObj> proxy = FindObjectById(proxyId, OBJECT_NODE);
   return (proxy != nullptr) && NodePollLocks::isAgentRestartWaitActive(static_cast<Node &>(*proxy));
}

bool Node::isProxyAgentRestarting()
{
   return IsProxyInRestartWait(getEffectiveProxy(ProxyKind::AGENT)) || IsProxyInRestartWait(getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY)) ||
          IsProxyInRestartWait(getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::PRIMARY)) || IsProxyInRestartWait(getEffectiveProxy(ProxyKind::ICMP));
}

// The forced path, or the node's own conditions; the caller holds the
// node's mutex. forcedOut tells a forced poll.
bool NodePollLocks::isPollAdmitted(const Node &node, PollState &state, const PollLockRule &rule, uint32_t interval, bool *forcedOut)
{
   *forcedOut = (rule.forcedFlag != 0) && (node.m_runtimeFlags & rule.forcedFlag);
   if (*forcedOut)
      return true;
   time_t now = time(nullptr);
   bool admitted = (node.m_status != STATUS_UNMANAGED) && !(node.m_flags & rule.disableFlag) &&
                   ((node.m_runtimeFlags & rule.requiredRuntimeFlags) == rule.requiredRuntimeFlags) &&
                   !(node.m_runtimeFlags & rule.forbiddenRuntimeFlags) && !(rule.checksRestartWait && isInRestartWait(node, now));
   // Last, so that a spread first run counts its wait from when nothing else held it back.
   if (!admitted)
      return false;
   return rule.spreadsFirstRun ? state.isSpreadDueAt(now, interval, FirstRunDelay(node.getId(), interval)) : state.isDueAt(now, interval);
}

// extraCondition runs outside the node's mutex, for scheduled polls only.
bool NodePollLocks::lockForPoll(Node &node, PollState &state, const PollLockRule &rule, uint32_t interval, bool (*extraCondition)(Node &))
{
   bool forced;
   {
      LockGuard guard(node.m_mutex);
      if (node.m_isDeleted.load() || node.m_isDeleteInitiated.load() || !isPollAdmitted(node, state, rule, interval, &forced))
         return false;
   }
   if (forced)
   {
      if (!state.takePending())
         return false;
      LockGuard guard(node.m_mutex);
      node.m_runtimeFlags &= ~rule.forcedFlag;
      return true;
   }
   if (((extraCondition != nullptr) && !extraCondition(node)) || node.isProxyAgentRestarting())
      return false;
   return state.takePending();
}

bool NodePollLocks::isOutsideCluster(Node &node)
{
   return node.getCluster() == nullptr;
}

// The due tests of the poll manager: true when the poll is due and now
// taken (pending), false while one is pending or the node is deleted,
// being deleted or not due. Intervals are the server's settings unless
// a custom attribute "SysConfig:<setting name>" gives the node its own.
// A scheduled poll is not due for an unmanaged node, one whose flags
// disable it, or one whose agent or one of whose proxies' agents is in
// the wait after a restart ("Agent.RestartWaitTime"; the ICMP poll
// looks at the proxies only). The status poll skips cluster members and
// nodes awaiting their first configuration poll, as the ICMP poll does
// the latter; discovery, routing table and topology polls wait for a
// passed configuration poll, the discovery poll also for passive
// discovery on the server. A forced status or configuration poll is
// taken whatever the rest says and its runtime flag cleared.
bool Node::lockForStatusPoll()
{
   uint32_t interval = getPollInterval(0);
   return NodePollLocks::lockForPoll(*this, statusPollState(), STATUS_POLL_RULE, interval, &NodePollLocks::isOutsideCluster);
}

bool Node::lockForConfigurationPoll()
{
   uint32_t interval = getPollInterval(1);
   return NodePollLocks::lockForPoll(*this, configurationPollState(), CONFIGURATION_POLL_RULE, interval, nullptr);
}

bool Node::lockForDiscoveryPoll()
{
   if (!IsServerFlagSet(AF_PASSIVE_NETWORK_DISCOVERY))
      return false;
   uint32_t interval = getPollInterval(3);
   return NodePollLocks::lockForPoll(*this, discoveryPollState(), DISCOVERY_POLL_RULE, interval, nullptr);
}

bool Node::lockForRoutingTablePoll()
{
   uint32_t interval = getPollInterval(5);
   return NodePollLocks::lockForPoll(*this, routingTablePollState(), ROUTING_TABLE_POLL_RULE, interval, nullptr);
}

bool Node::lockForTopologyPoll()
{
   uint32_t interval = getPollInterval(4);
   return NodePollLocks::lockForPoll(*this, topologyPollState(), TOPOLOGY_POLL_RULE, interval, nullptr);
}

bool Node::lockForIcmpPoll()
{
   if (!isIcmpStatCollectionEnabled())
      return false;
   uint32_t interval = getPollInterval(6);
   return NodePollLocks::lockForPoll(*this, icmpPollState(), ICMP_POLL_RULE, interval, nullptr);
}

uint32_t Node::getRuntimeFlags() const
{
   LockGuard guard(m_mutex);
   return m_runtimeFlags;
}

void Node::setRuntimeFlags(uint32_t flags)
{
   LockGuard guard(m_mutex);
   m_runtimeFlags |= flags;
}

// The flag alone would wait for the poll manager to look at the node again,
// up to a poll interval later.
void Node::requestConfigurationPoll(bool recheckCapabilities)
{
   LockGuard guard(m_mutex);
   m_runtimeFlags |= NDF_CONFIGURATION_POLL_FORCED | (recheckCapabilities ? NDF_RECHECK_CAPABILITIES : 0);
   wakeForNextScan();
}

void Node::requestFullConfigurationPoll()
{
   requestConfigurationPoll(true);
}

void Node::clearRuntimeFlags(uint32_t flags)
{
   LockGuard guard(m_mutex);
   m_runtimeFlags &= ~flags;
}
