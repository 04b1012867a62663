// The node's status poll: its frame, the pass over the access methods and
// children, and the verdict that the node is up, down, or hidden behind a
// failed element on the way to it.
#include "node-status-poll.h"

#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-comm-file-followers.h"
#include "ovcore-events-builder.h"
#include "ovcore-events.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-kernel-settings.h"
#include "ovcore-objects-usable-address.h"

#include <ovlog.h>
#include <ovping.h>
#include <ovsnmp-transport.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>
#include <ovtime.h>

// Runs one status poll of a node from start to end. A temporary NodeStatusPoll snapshots the node,
// then makes passes that check the access methods, poll the children and judge reachability; a
// pass may ask for another one, for instance when the node has just recovered. Child events are
// held in a queue until the verdict: they go out after a finished poll and are thrown away when
// the network path is to blame or the poll is cut short. State that outlives the poll sits in the
// node's m_state and m_pollState and is touched here under the node's mutex, while events and path
// checks run outside that lock. Shutdown is tested between steps, and the final bookkeeping runs
// only for a poll that was not cut short.
const wchar_t STATUS_POLL_DEBUG_TAG[] = L"poll.status";

// "Objects.Nodes.ResolveDNSToIPOnStatusPoll".
static constexpr uint32_t RESOLVE_ALWAYS = 1;

// Bounds each TCP probe made by answersTcpPing, and so the time a silent address can hold the
// poller in one of them.
static constexpr uint32_t TCP_PING_TIMEOUT_MS = 1000;
// postNodeDown compares against the whole mask, so all four bits must be set before it counts the
// node as having its pollers disabled.
static constexpr uint32_t NODE_DISABLED_POLLERS = NF_DISABLE_SNMP | NF_DISABLE_AGENT | NF_DISABLE_ICMP | NF_DISABLE_ETHERNET_IP;

// The status poll: each access method checked with its hysteresis, the
// interfaces and services polled, and the node judged up or down, with
// the network path check naming the failed element in front of a node
// that merely cannot be reached. Runs under the poller lock.
void Node::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   // The object lives for this one call, so the flags and the held events gathered during a poll
   // cannot leak into the next one.
   NodeStatusPoll(*this, poller, session, requestId).run();
}

// Zero means the node is not counted as down. The time is set on the transition to unreachable by
// onDown or checkAgentTunnel, stays put while the node remains down, and is cleared by onUp.
time_t Node::getDownSince() const
{
   LockGuard guard(m_mutex);
   return m_pollState.downSince;
}

// Rebuilds the result from the fields stored by reportPathProblem. Reason, node and interface are
// read under one lock, so a caller never gets the reason of one check with the node of another.
NetworkPathCheckResult Node::getNetworkPathCheckResult() const
{
   LockGuard guard(m_mutex);
   // Until a root cause has been stored there is nothing to rebuild, and the caller gets a
   // default-constructed result.
   if (!m_pollState.pathCheckPresent)
      return NetworkPathCheckResult();
   return NetworkPathCheckResult(m_pollState.pathCheckReason, m_pollState.pathCheckNodeId, m_pollState.pathCheckInterfaceId);
}

NodeStatusPoll::NodeStatusPoll(Node &node, PollerInfo *poller, ClientSession *session, uint32_t requestId)
    : m_node(node), m_poller(poller), m_session(session), m_requestId(requestId)
{
}

bool NodeStatusPoll::shuttingDown() const
{
   return IsServerFlagSet(AF_SHUTDOWN);
}

// Frames the poll: begin, passes until one does not ask for a restart, follow-up and held events,
// then end. Once BeginObjectPoll has succeeded, each path reaches EndObjectPoll, including an
// unmanaged node and a shutdown.
void NodeStatusPoll::run()
{
   m_node.checkTrapShouldBeProcessed();
   int64_t startTime;
   if (!BeginObjectPoll(m_node, m_node, m_node.statusPollState(), m_poller, m_session, m_requestId, &startTime))
   {
      // doStatusPoll may have stored a ping answer for this poll. It is dropped even though the
      // poll never began, or a later poll would take the old answer for a current one.
      forgetPrimaryIpPing();
      return;
   }
   // Handed to the children instead of letting them post at once, because only the verdict at the
   // end of the pass tells whether their events are worth sending. The queue survives a restart,
   // so events of an earlier pass are kept too.
   m_eventQueue = std::make_unique<ObjectQueue<Event>>(64, Ownership::True);

   bool finished = false;
   if (prepare())
   {
      PassEnd end;
      do
      {
         // A recovery does not loop forever: onUp clears DCSF_UNREACHABLE before it asks for a
         // restart, so the next pass finds the flag gone and onUp lets it finish.
         end = runPass();
      } while (end == PassEnd::RESTART);
      if ((end == PassEnd::FINISHED) && !shuttingDown())
      {
         // Before the held events go out, so that a restart found here
         // travels with them.
         m_node.statusPollFollowUp(m_requestId);
         // The queue is already gone when reportPathProblem has run, since it discards the held
         // events.
         if (m_eventQueue != nullptr)
            ResendEvents(m_eventQueue.get());
         m_eventQueue.reset();
         // Shutdown is tested again because the follow-up and the resending take time. If it began
         // meanwhile, the hooks and the closing bookkeeping in finish are skipped.
         finished = !shuttingDown();
         if (finished)
            finish();
      }
   }
   // Whatever is still held belongs to a poll that did not finish.
   m_eventQueue.reset();
   // An answer that no pass asked for, for example because a running interface already proved the
   // node up, must not survive into the next poll.
   forgetPrimaryIpPing();
   EndObjectPoll(m_node, m_node, m_node.statusPollState(), startTime);
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Finished status poll of node %ls (ID: %d)", m_node.getName(),
                   static_cast<int>(m_node.getId()));
   // Only a finished poll with request ID 0 may lead to deletion; one that carries a request ID
   // leaves the node in place however long it has been down.
   if (finished && (m_requestId == 0))
      deleteIfUnreachableTooLong();
}

// Returns false for an unmanaged node, in which case run makes no pass and posts nothing. The
// snapshot is taken once per poll and not once per pass, so finish sees the changes of all passes
// together.
bool NodeStatusPoll::prepare()
{
   {
      // One lock covers all five values, so the snapshot describes a single moment of the node.
      LockGuard guard(m_node.m_mutex);
      m_startCapabilities = m_node.m_capabilities;
      m_startState = m_node.m_state;
      m_startPathReason = m_node.m_pollState.pathCheckReason;
      m_startPathNodeId = m_node.m_pollState.pathCheckNodeId;
      m_startPathInterfaceId = m_node.m_pollState.pathCheckInterfaceId;
   }
   m_poller->setStatus(L"preparing");
   if (m_node.getStatus() == STATUS_UNMANAGED)
   {
      m_node.sendPollerMsg(POLL_MSG_WARNING L"Node %ls is unmanaged, status poll aborted\r\n", m_node.getName());
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node %ls [%u] is unmanaged, status poll aborted", m_node.getName(), m_node.getId());
      return false;
   }
   m_node.sendPollerMsg(L"Starting status poll of node %ls\r\n", m_node.getName());
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Starting status poll of node %ls (ID: %d)", m_node.getName(),
                   static_cast<int>(m_node.getId()));
   m_expiration = ConfigReadULong(L"Objects.Nodes.CapabilityExpirationTime", 604800);
   m_gracePeriod = ConfigReadULong(L"Objects.Nodes.CapabilityExpirationGracePeriod", 3600);
   // Fixed once for the whole poll, restarts included; onUp stores this value as the recovery
   // time.
   m_now = NodesNow();
   return true;
}

// Runs at the start of each pass, before the address is tested for use. With RESOLVE_ALWAYS the
// address is renewed by a counter; in the other modes only when m_updatePrimaryIp is set, and then
// once, as the flag is cleared afterwards.
void NodeStatusPoll::refreshPrimaryAddress()
{
   if (g_resolveDNSToIPOnStatusPoll == RESOLVE_ALWAYS)
   {
      bool due;
      {
         LockGuard guard(m_node.m_mutex);
         // With an interval of 2 and the counter at 0, two passes raise it to 1 and then 2 without
         // resolving; the third finds 2 >= 2, resolves and sets it back to 0. Restarted passes
         // count as well.
         due = (m_node.m_pollState.pollsSinceResolve >= g_resolveDNSToIPOnStatusPollInterval);
         m_node.m_pollState.pollsSinceResolve = due ? 0 : m_node.m_pollState.pollsSinceResolve + 1;
      }
      if (due)
      {
         m_poller->setStatus(L"updating primary IP");
         m_node.updatePrimaryIpAddr();
      }
      return;
   }
   if (m_updatePrimaryIp)
   {
      m_poller->setStatus(L"updating primary IP");
      m_node.updatePrimaryIpAddr();
   }
   m_updatePrimaryIp = false;
}

// One full pass in a fixed order: access methods, children, verdict. A check that returns true
// ends the pass at once with RESTART, and the later steps wait for the next pass.
NodeStatusPoll::PassEnd NodeStatusPoll::runPass()
{
   refreshPrimaryAddress();
   int32_t nodeRequired = m_node.getRequiredPollCount();
   // A count set on the node wins over the server-wide one; 0 on the node means that it has none
   // of its own.
   m_requiredPolls = (nodeRequired != 0) ? nodeRequired : g_pollCountForStatusChange;

   // Capabilities and flags are read afresh at each call, so a change made by an earlier check in
   // the same pass counts for the later ones. With two disabling flags, as for NETCONF, either one
   // alone turns the method off.
   auto has = [this](uint64_t capability, uint32_t disablingFlags)
   { return (m_node.getCapabilities() & capability) && !(m_node.getFlags() & disablingFlags); };
   // Must follow refreshPrimaryAddress, which may have changed the address. SNMP, SSH and NETCONF
   // depend on it here; the agent, EtherNet/IP and Modbus checks are entered without it.
   bool usablePrimaryIp = IsUsableUnicastAddress(m_node.getPrimaryIpAddress());

   if (has(NC_IS_SNMP, NF_DISABLE_SNMP) && usablePrimaryIp && checkSnmp())
      return PassEnd::RESTART;
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): SNMP check finished", m_node.getName());
   if (shuttingDown())
      return PassEnd::SHUTDOWN;
   if (has(NC_IS_SSH, NF_DISABLE_SSH) && usablePrimaryIp && checkSsh())
      return PassEnd::RESTART;
   if (has(NC_IS_NETCONF, NF_DISABLE_NETCONF | NF_DISABLE_SSH) && usablePrimaryIp && checkNetconf())
      return PassEnd::RESTART;
   if (shuttingDown())
      return PassEnd::SHUTDOWN;
   if (has(NC_IS_NATIVE_AGENT, NF_DISABLE_AGENT) && checkAgent())
      return PassEnd::RESTART;
   if (shuttingDown())
      return PassEnd::SHUTDOWN;
   if (has(NC_IS_ETHERNET_IP, NF_DISABLE_ETHERNET_IP) && checkEtherNetIP())
      return PassEnd::RESTART;
   if (shuttingDown())
      return PassEnd::SHUTDOWN;
   if (has(NC_IS_MODBUS_TCP, NF_DISABLE_MODBUS) && checkModbus())
      return PassEnd::RESTART;

   // The children come after the methods because their polls use m_snmpReachable and
   // m_agentConnected, and before the verdict because isUp looks at the interface states.
   PassEnd end = pollChildren();
   if (end != PassEnd::FINISHED)
      return end;
   end = decideReachability();
   if (end != PassEnd::FINISHED)
      return end;
   return shuttingDown() ? PassEnd::SHUTDOWN : PassEnd::FINISHED;
}

// Polls the managed interfaces and network services and leaves other classes alone. Returns
// FINISHED, or SHUTDOWN as soon as the server starts to stop.
NodeStatusPoll::PassEnd NodeStatusPoll::pollChildren()
{
   m_poller->setStatus(L"prepare polling list");
   uint32_t pollerNodeId;
   uint32_t icmpProxy;
   {
      LockGuard guard(m_node.m_mutex);
      pollerNodeId = m_node.m_pollerNode;
      icmpProxy = m_node.m_proxies[ProxyKind::ICMP];
   }
   auto pollerNode = std::static_pointer_cast<Node>(FindObjectById(pollerNodeId, OBJECT_NODE));
   // Falls back to the management node both when no poller node is set and when the configured one
   // no longer exists. The result can still be null if that lookup fails too.
   if ((pollerNodeId == 0) || (pollerNode == nullptr))
      pollerNode = std::static_pointer_cast<Node>(FindObjectById(g_dwMgmtNode, OBJECT_NODE));

   // The shared pointers keep each child alive while it is polled, even if it is removed from the
   // node meanwhile.
   std::vector<std::shared_ptr<NetObj>> children;
   {
      std::unique_ptr<SharedObjectArray<NetObj>> all(m_node.getChildren(-1));
      for (const std::shared_ptr<NetObj> &child : *all)
         if (child->getStatus() != STATUS_UNMANAGED)
            children.push_back(child);
   }

   m_poller->setStatus(L"child poll");
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): starting child object poll", m_node.getName());
   std::shared_ptr<Cluster> cluster = m_node.getCluster();
   // One transport serves all interfaces of the pass. It stays null when SNMP did not answer, and
   // the interface polls then get a null transport.
   std::unique_ptr<SNMP_Transport> transport = m_snmpReachable ? m_node.createSnmpTransport() : nullptr;
   if (transport != nullptr)
      m_node.readInterfaceStatesAhead(transport.get(), children, m_agentConnected);
   for (const std::shared_ptr<NetObj> &child : children)
   {
      switch (child->getObjectClass())
      {
      case OBJECT_NETWORKSERVICE:
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): polling network service %d [%ls]", m_node.getName(),
                         static_cast<int>(child->getId()), child->getName());
         static_cast<NetworkService &>(*child).statusPoll(m_session, m_requestId, pollerNode, m_eventQueue.get());
         break;
      case OBJECT_INTERFACE:
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): polling interface %d [%ls]", m_node.getName(),
                         static_cast<int>(child->getId()), child->getName());
         static_cast<Interface &>(*child).statusPoll(m_session, m_requestId, m_eventQueue.get(), cluster.get(), transport.get(), icmpProxy,
                                                     m_agentConnected);
         break;
      default:
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): skipping object %d [%ls] class %d", m_node.getName(),
                         static_cast<int>(child->getId()), child->getName(), child->getObjectClass());
         break;
      }
      // Tested after each child, so that a node with many interfaces does not delay the shutdown
      // until the last one is done.
      if (shuttingDown())
         return PassEnd::SHUTDOWN;
   }
   // The interface polls borrow the transport by raw pointer, so it may be released only after the
   // loop.
   transport.reset();
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 7, L"StatusPoll(%ls): finished child object poll", m_node.getName());
   return PassEnd::FINISHED;
}

// Turns the findings of the pass into up, down or tunnel lost. Only a recovery leads to RESTART.
NodeStatusPoll::PassEnd NodeStatusPoll::decideReachability()
{
   bool usablePrimaryIp = IsUsableUnicastAddress(m_node.getPrimaryIpAddress());
   // Without a usable address and without an agent connection there is nothing to probe, so the
   // general down path is not taken and only the state of the tunnel decides.
   if (!usablePrimaryIp && !m_agentConnected)
   {
      checkAgentTunnel();
      return PassEnd::FINISHED;
   }
   if (isUp(usablePrimaryIp))
   {
      bool restart = false;
      onUp(&restart);
      return restart ? PassEnd::RESTART : PassEnd::FINISHED;
   }
   onDown();
   return PassEnd::FINISHED;
}

// An interface counts when it is managed, its operational state is exactly up and its
// administrative state is anything but down, so an unknown administrative state does not rule it
// out.
static bool HasRunningInterface(const Node &node)
{
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(node.getChildren(OBJECT_INTERFACE));
   for (const std::shared_ptr<NetObj> &child : *interfaces)
   {
      const Interface &iface = static_cast<const Interface &>(*child);
      if ((iface.getAdminState() != IF_ADMIN_STATE_DOWN) && (iface.getOperState() == IF_OPER_STATE_UP) &&
          (iface.getStatus() != STATUS_UNMANAGED))
         return true;
   }
   return false;
}

bool NodeStatusPoll::answersTcpPing(const InetAddress &address, uint16_t port, const wchar_t *method, const wchar_t *target)
{
   uint32_t result = TcpPing(address, port, TCP_PING_TIMEOUT_MS);
   // A refused connection counts as an answer as well: something at the address had to send the
   // refusal, so the host is there even though the service is not listening. A timeout gives
   // false.
   if ((result == TCP_PING_SUCCESS) || (result == TCP_PING_REJECT))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"StatusPoll(%ls): %ls is unreachable but IP address is likely reachable (TCP ping returns %d)", m_node.getName(),
                      method, static_cast<int>(result));
      m_node.sendPollerMsg(POLL_MSG_INFO L"   %ls is responding to TCP ping on port %d\r\n", target, static_cast<int>(port));
      return true;
   }
   m_node.sendPollerMsg(POLL_MSG_ERROR L"   %ls is not responding to TCP ping on port %d\r\n", target, static_cast<int>(port));
   return false;
}

// Looks for one proof of life and stops at the first. Recorded interface and method states cost no
// traffic and are preferred within each method; a probe is sent only where the method has failed.
// ICMP comes last, since an unanswered address uses up all its attempts.
bool NodeStatusPoll::isUp(bool usablePrimaryIp)
{
   if (HasRunningInterface(m_node))
      return true;

   uint64_t capabilities = m_node.getCapabilities();
   uint32_t flags = m_node.getFlags();
   uint32_t state = m_node.getState();
   InetAddress primaryIp = m_node.getPrimaryIpAddress();
   if ((capabilities & NC_IS_NATIVE_AGENT) && !(flags & NF_DISABLE_AGENT))
   {
      // The unreachable flag is what counts here and not the latest request, so a method not yet
      // flagged still holds the node up.
      if (!(state & NSF_AGENT_UNREACHABLE))
         return true;
      // The probe goes straight from the server, so it tells something only if the agent is
      // reached directly: not through a proxy and not by tunnel alone.
      if (usablePrimaryIp && (m_node.getEffectiveProxy(ProxyKind::AGENT) == 0) && !(flags & NF_AGENT_OVER_TUNNEL_ONLY))
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): using TCP ping on primary IP address", m_node.getName());
         m_node.sendPollerMsg(L"Checking primary IP address with TCP ping on agent's port\r\n");
         if (answersTcpPing(primaryIp, m_node.getAgentPort(), L"agent", L"Primary IP address"))
            return true;
      }
   }
   if ((capabilities & NC_IS_SNMP) && !(flags & NF_DISABLE_SNMP) && !(state & NSF_SNMP_UNREACHABLE))
      return true;
   if ((capabilities & NC_IS_SSH) && !(flags & NF_DISABLE_SSH) && !(state & NSF_SSH_UNREACHABLE))
      return true;
   if ((capabilities & NC_IS_ETHERNET_IP) && !(flags & NF_DISABLE_ETHERNET_IP))
   {
      if (!(state & NSF_ETHERNET_IP_UNREACHABLE))
         return true;
      InetAddress eipAddress = m_node.getEtherNetIPAddress();
      // The probe goes to the EtherNet/IP address, which is tested on its own because it need not
      // be the primary one. As for the agent, a proxy in between rules out a direct probe.
      if (IsUsableUnicastAddress(eipAddress) && (m_node.getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::AVAILABLE) == 0))
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): using TCP ping on EtherNet/IP address", m_node.getName());
         m_node.sendPollerMsg(L"Checking EtherNet/IP address with TCP ping on port %d\r\n", static_cast<int>(m_node.getEtherNetIPPort()));
         if (answersTcpPing(eipAddress, m_node.getEtherNetIPPort(), L"EtherNet/IP", L"EtherNet/IP address"))
            return true;
      }
   }
   if ((capabilities & NC_IS_MODBUS_TCP) && !(flags & NF_DISABLE_MODBUS))
   {
      if (!(state & NSF_MODBUS_UNREACHABLE))
         return true;
      if (usablePrimaryIp && (m_node.getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::AVAILABLE) == 0))
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): using TCP ping on primary IP address", m_node.getName());
         m_node.sendPollerMsg(L"Checking primary IP address with TCP ping on Modbus TCP port\r\n");
         if (answersTcpPing(primaryIp, m_node.getModbusTcpPort(), L"Modbus TCP", L"Primary IP address"))
            return true;
      }
   }
   if ((flags & NF_PING_PRIMARY_IP) && usablePrimaryIp)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): using ICMP ping on primary IP address", m_node.getName());
      m_node.sendPollerMsg(L"Checking primary IP address with ICMP ping\r\n");
      // The answer may have been collected before the poll got its worker. pingPrimaryIp hands
      // that one out once, so a restarted pass that gets here sends a new ping.
      if (pingPrimaryIp(primaryIp) == ICMP_SUCCESS)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                         L"StatusPoll(%ls): primary IP address responds to ICMP ping, considering node as reachable", m_node.getName());
         m_node.sendPollerMsg(POLL_MSG_INFO L"   Primary IP address is responding to ICMP ping\r\n");
         return true;
      }
      m_node.sendPollerMsg(POLL_MSG_ERROR L"   Primary IP address is not responding to ICMP ping\r\n");
   }
   return false;
}

// An agent node without a usable address is reached only through its
// tunnel: while one is bound, a failed agent request alone says nothing of
// its reachability.
void NodeStatusPoll::checkAgentTunnel()
{
   if (!(m_node.getCapabilities() & NC_IS_NATIVE_AGENT) || (GetTunnelForNode(m_node.getId()) != nullptr))
      return;
   bool wasUnreachable;
   {
      // Test and set happen under one lock, and downSince is written only on the transition. Later
      // polls of a node still down leave the start of the outage as it was.
      LockGuard guard(m_node.m_mutex);
      wasUnreachable = (m_node.m_state & DCSF_UNREACHABLE) != 0;
      if (!wasUnreachable)
      {
         m_node.m_state |= DCSF_UNREACHABLE;
         m_node.m_pollState.downSince = NodesNow();
      }
   }
   if (wasUnreachable)
   {
      m_node.sendPollerMsg(POLL_MSG_WARNING L"Node is still unreachable\r\n");
      return;
   }
   EventBuilder(SYS_NODE_UNREACHABLE, m_node.getId())
       .param(L"reasonCode", static_cast<int32_t>(PATH_FAILURE_AGENT_TUNNEL_DISCONNECTED))
       .param(L"reason", GetNetworkPathFailureReasonText(PATH_FAILURE_AGENT_TUNNEL_DISCONNECTED))
       .param(L"rootCauseNodeId", static_cast<uint32_t>(0))
       .param(L"rootCauseNodeName", L"")
       .param(L"rootCauseInterfaceId", static_cast<uint32_t>(0))
       .param(L"rootCauseInterfaceName", L"")
       .param(L"description", L"Agent tunnel disconnected")
       .post();
   m_node.sendPollerMsg(POLL_MSG_WARNING L"Node is unreachable (agent tunnel disconnected)\r\n");
}

// With SNMP, agent, ICMP and EtherNet/IP all disabled, the silence is the result of the settings,
// so a message replaces the event. With only three of them disabled the event is posted.
void NodeStatusPoll::postNodeDown()
{
   if ((m_node.getFlags() & NODE_DISABLED_POLLERS) == NODE_DISABLED_POLLERS)
      m_node.sendPollerMsg(POLL_MSG_WARNING L"All poller methods (Orvane agent, SNMP, ICMP and EtherNet/IP) are currently disabled\r\n");
   else
      PostSystemEvent(SYS_NODE_DOWN, m_node.getId());
}

// The first poll that finds the node down sets the flag, checks the path and reports either a path
// problem or a node down. Later ones only repeat the message, unless an earlier path problem has
// to be looked at again.
void NodeStatusPoll::onDown()
{
   bool wasUnreachable;
   {
      LockGuard guard(m_node.m_mutex);
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): allDown=%ls, statFlags=0x%08X", m_node.getName(), L"true",
                      m_node.m_state);
      wasUnreachable = (m_node.m_state & DCSF_UNREACHABLE) != 0;
      if (!wasUnreachable)
      {
         m_node.m_state |= DCSF_UNREACHABLE;
         m_node.m_pollState.downSince = NodesNow();
      }
   }
   if (!wasUnreachable)
   {
      m_poller->setStatus(L"check network path");
      NetworkPathCheckResult result = m_node.checkNetworkPath(m_requestId, m_evidence);
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"StatusPoll(%ls): network path check result: (rootCauseFound=%ls, reason=%d, node=%u, iface=%u)", m_node.getName(),
                      result.rootCauseFound ? L"true" : L"false", result.reason, result.rootCauseNodeId, result.rootCauseInterfaceId);
      if (result.rootCauseFound)
         reportPathProblem(result);
      else
         postNodeDown();
      DropFileFollowersOfNode(m_node.getId());
      m_node.sendPollerMsg(POLL_MSG_ERROR L"Node is unreachable\r\n");
      m_reachabilityChanged = true;
      return;
   }
   // The node was reported as hidden behind another failure. If the path check no longer finds one
   // and the node is still silent, the node itself is down: the event follows now, and clearing
   // the flag keeps the next poll from posting it again.
   if (m_node.getState() & DCSF_NETWORK_PATH_PROBLEM)
   {
      NetworkPathCheckResult result = m_node.checkNetworkPath(m_requestId, m_evidence);
      if (!result.rootCauseFound)
      {
         postNodeDown();
         LockGuard guard(m_node.m_mutex);
         m_node.m_state &= ~DCSF_NETWORK_PATH_PROBLEM;
      }
   }
   m_node.sendPollerMsg(POLL_MSG_WARNING L"Node is still unreachable\r\n");
}

// Gives an empty name for ID 0, used when no node or interface is to blame, and for an object that
// no longer exists.
static String ObjectNameOrEmpty(uint32_t id)
{
   std::shared_ptr<NetObj> object = (id != 0) ? FindObjectById(id) : nullptr;
   return (object != nullptr) ? String(object->getName()) : String();
}

// Marks the node as hidden, stores the result for getNetworkPathCheckResult and posts a single
// event that names the root cause.
void NodeStatusPoll::reportPathProblem(const NetworkPathCheckResult &result)
{
   {
      LockGuard guard(m_node.m_mutex);
      m_node.m_state |= DCSF_NETWORK_PATH_PROBLEM;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> children(m_node.getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      int objectClass = child->getObjectClass();
      // With the path broken, the last poll says nothing reliable about these children, so they
      // become unknown instead of staying failed. Unmanaged ones keep their status.
      if (((objectClass == OBJECT_INTERFACE) || (objectClass == OBJECT_NETWORKSERVICE)) && (child->getStatus() != STATUS_UNMANAGED))
         child->setStatusUnknown();
   }
   // The node's own failures are the root cause's consequences: none is told.
   m_eventQueue.reset();
   {
      LockGuard guard(m_node.m_mutex);
      m_node.m_pollState.pathCheckPresent = true;
      m_node.m_pollState.pathCheckReason = result.reason;
      m_node.m_pollState.pathCheckNodeId = result.rootCauseNodeId;
      m_node.m_pollState.pathCheckInterfaceId = result.rootCauseInterfaceId;
   }
   String description = result.buildDescription();
   EventBuilder(SYS_NODE_UNREACHABLE, m_node.getId())
       .param(L"reasonCode", result.reason)
       .param(L"reason", GetNetworkPathFailureReasonText(result.reason))
       .param(L"rootCauseNodeId", result.rootCauseNodeId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"rootCauseNodeName", ObjectNameOrEmpty(result.rootCauseNodeId).cstr())
       .param(L"rootCauseInterfaceId", result.rootCauseInterfaceId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"rootCauseInterfaceName", ObjectNameOrEmpty(result.rootCauseInterfaceId).cstr())
       .param(L"description", description.cstr())
       .post();
   m_node.sendPollerMsg(POLL_MSG_WARNING L"Detected network path problem (%ls)\r\n", description.cstr());
}

// Clears the outage and, if there was one, posts the recovery and asks for another pass, which
// then runs with the unreachable flag gone.
void NodeStatusPoll::onUp(bool *restart)
{
   bool wasUnreachable;
   bool hadPathProblem;
   {
      LockGuard guard(m_node.m_mutex);
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"StatusPoll(%ls): allDown=%ls, statFlags=0x%08X", m_node.getName(), L"false",
                      m_node.m_state);
      m_node.m_pollState.downSince = 0;
      wasUnreachable = (m_node.m_state & DCSF_UNREACHABLE) != 0;
      // Saved before both flags are cleared below, because the event needs it: its reason is 1
      // after a path problem and 0 after an ordinary outage.
      hadPathProblem = (m_node.m_state & DCSF_NETWORK_PATH_PROBLEM) != 0;
      if (wasUnreachable)
      {
         m_node.m_state &= ~(DCSF_UNREACHABLE | DCSF_NETWORK_PATH_PROBLEM);
         m_node.m_pollState.recoveryTime = m_now;
      }
   }
   if (!wasUnreachable)
   {
      m_node.sendPollerMsg(POLL_MSG_INFO L"Node is connected\r\n");
      return;
   }
   EventBuilder(SYS_NODE_UP, m_node.getId()).param(L"reason", static_cast<int32_t>(hadPathProblem ? 1 : 0)).post();
   m_node.sendPollerMsg(POLL_MSG_INFO L"Node recovered from unreachable state\r\n");
   m_reachabilityChanged = true;
   *restart = true;
}

// Hooks run first and the comparison with the snapshot afterwards, so changes that a module or
// script makes to the node are saved and reported with those of the poll itself.
void NodeStatusPoll::finish()
{
   ForEachModuleEntry(&OVMODULE::pfStatusPollHook,
                      [this](const OVMODULE &module, auto hook)
                      {
                         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"StatusPoll(%ls [%d]): calling hook in module %ls", m_node.getName(),
                                         static_cast<int>(m_node.getId()), module.name);
                         hook(&m_node, m_session, m_requestId, m_poller);
                         return false;
                      });
   m_poller->setStatus(L"hook");
   m_node.executeHookScript(L"StatusPoll");
   if (m_reachabilityChanged)
      m_node.onDataCollectionChange();

   m_poller->setStatus(L"cleanup");
   uint64_t capabilities = m_node.getCapabilities();
   if (capabilities != m_startCapabilities)
      EventBuilder(SYS_NODE_CAPABILITIES_CHANGED, m_node.getId())
          .param(L"oldCapabilities", m_startCapabilities, EventBuilder::HEX_64BIT_FORMAT)
          .param(L"newCapabilities", capabilities, EventBuilder::HEX_64BIT_FORMAT)
          .post();
   bool stateChanged;
   bool propertiesChanged;
   {
      LockGuard guard(m_node.m_mutex);
      // The two kinds of change are kept apart: a node that goes down with no root cause changes
      // only its state and gets setModified(0), while a new root cause or capability also marks
      // its properties as changed.
      stateChanged = (m_node.m_state != m_startState);
      propertiesChanged = (capabilities != m_startCapabilities) || (m_node.m_pollState.pathCheckReason != m_startPathReason) ||
                          (m_node.m_pollState.pathCheckNodeId != m_startPathNodeId) || (m_node.m_pollState.pathCheckInterfaceId != m_startPathInterfaceId);
   }
   if (stateChanged)
      m_node.setModified(0);
   if (propertiesChanged)
      m_node.setModified(CHANGE_NODE_PROPERTIES);
   m_node.calculateCompoundStatus(false);
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = FindZoneByProxyId(m_node.getId());
      if (zone != nullptr)
         zone->updateProxyStatus(std::static_pointer_cast<Node>(m_node.self()), true);
   }
   m_node.sendPollerMsg(L"Finished status poll of node %ls\r\n", m_node.getName());
   m_node.sendPollerMsg(L"Node status after poll is %ls\r\n", GetStatusAsText(m_node.getStatus(), true));
}

// Deletes a node once its outage is longer than the configured number of days; 0 or less turns
// this off, and so does a downSince of 0. With 7 days the limit is 604800 seconds: at exactly that
// age the node stays, one second later it goes.
void NodeStatusPoll::deleteIfUnreachableTooLong()
{
   int32_t days = ConfigReadInt(L"Objects.DeleteUnreachableNodesPeriod", 0);
   time_t downSince = m_node.getDownSince();
   if ((days <= 0) || (downSince <= 0) || (NodesNow() - downSince <= static_cast<time_t>(days) * 86400))
      return;
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 2, L"Delete node %ls [%u] because it is unreachable for more than %d days", m_node.getName(),
                   m_node.getId(), days);
   // The task holds its own shared pointer, so the node outlives this poll until the main pool has
   // run the deletion.
   std::shared_ptr<NetObj> node = m_node.self();
   ThreadPoolExecuteTask(g_mainThreadPool, [node]() { node->deleteObject(); });
}
