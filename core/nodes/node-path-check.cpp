// The network path check of a node that stopped answering, and its
// layer-2 part: the zone proxies it is reached through, the switch port it
// hangs on, and the elements on the way, each judged after a fresh status
// poll of its own on the second pass.
#include "node-status-poll.h"

#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-nodes-connection-point.h"
#include "node-path-check-internal.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// Looks for the upstream element that explains why a node stopped answering. checkNetworkPath runs
// layer 2 and then layer 3, first on the states already known and then once more with fresh polls,
// and returns at the first root cause. Layer 2 looks at zone proxies, then at the switch side of
// the node's primary interface, then traces from the management node if both share a subnet.
// checkNetworkPathElement is the common judge of a single node, for these steps and for the
// traces. Polls of other nodes only try the poller lock and never wait for it.
static std::shared_ptr<Node> FindNodeById(uint32_t id)
{
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

// An interface in testing state counts as down, as it is deliberately kept from carrying normal
// traffic. Any other state, including an unknown one, does not count.
bool IsAdministrativelyDown(const Interface &iface)
{
   InterfaceAdminState state = iface.getAdminState();
   return (state == IF_ADMIN_STATE_DOWN) || (state == IF_ADMIN_STATE_TESTING);
}

// A status poll of an upstream element in this thread, so that it is judged
// by its state of now. The poll lock is only tried: an element whose poll
// runs elsewhere (a status or configuration poll) keeps its last known
// state. Waiting for it could deadlock, as that poll may in turn be waiting
// here for the node checked now.
static void PollUpstreamElement(Node &element, const Node &checkedNode)
{
   // Once this succeeds, the code must run through to pollerUnlock() below. An early return added
   // in between would leave the element locked against later polls.
   if (!element.tryPollerLock())
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"Node::checkNetworkPath(%ls [%u]): poll of node %ls [%u] is running, using its last known state",
                      checkedNode.getName(), checkedNode.getId(), element.getName(), element.getId());
      return;
   }
   element.markStatusPollPending();
   PollerInfo *poller = RegisterPoller(PollType::STATUS, std::static_pointer_cast<NetObj>(element.shared_from_this()));
   poller->setStatus(L"started");
   element.statusPoll(poller, nullptr, 0);
   // The registered poller object is owned here and is deleted once the poll has returned, before
   // the lock is given up.
   delete poller;
   element.pollerUnlock();
}

// Polled on the second pass unless its last poll ended within the second.
static bool IsPollOutdated(const Node &element)
{
   // Times are whole seconds. At time 1000 a poll completed at 998 is outdated, while one
   // completed at 999 or 1000 is still fresh. This keeps an element that several steps meet in
   // quick succession from being polled each time.
   return element.getPollState(0).getLastCompleted() < time(nullptr) - 1;
}

// The network path check: the zone proxies and layer 2 (interface peer,
// connection point, trace through the switches' forwarding databases)
// first, then layer 3 (the route from the management node). The second
// pass polls the upstream elements first, unless one's poll is running:
// that one is judged by its last known state, so that two nodes that
// are each other's upstream never wait for each other.
NetworkPathCheckResult Node::checkNetworkPath(uint32_t requestId, const StatusPollProxyEvidence &evidence)
{
   // The first pass polls no other node, so an outage that is already known is reported without
   // that delay.
   NetworkPathCheckResult result = checkNetworkPathLayer2(requestId, false, evidence);
   if (result.rootCauseFound)
      return result;
   result = NodePathCheckSteps::checkNetworkPathLayer3(*this, requestId, false);
   if (result.rootCauseFound)
      return result;
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPath(%ls [%u]): will do second pass", name, id);
   // An upstream element may have failed since its last poll and still look healthy in the first
   // pass. The same steps are repeated in the same order, now with outdated states refreshed.
   result = checkNetworkPathLayer2(requestId, true, evidence);
   if (result.rootCauseFound)
      return result;
   return NodePathCheckSteps::checkNetworkPathLayer3(*this, requestId, true);
}

// Judges one node by its state flags and returns an empty result if it is up, unknown or the
// checked node itself. elementType is used only as text in messages; isProxy and isSwitch select
// the failure reason.
NetworkPathCheckResult NodePathCheckSteps::checkNetworkPathElement(Node &node, uint32_t nodeId, const wchar_t *elementType, bool isProxy,
                                                                   bool isSwitch, uint32_t requestId, bool secondPass)
{
   // Without this the node's own unreachable state would be returned as the cause of its own
   // outage.
   if (nodeId == node.id)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathElement(%ls [%d]): %ls is the node itself, skipping", node.name,
                      static_cast<int>(node.id), elementType);
      return NetworkPathCheckResult();
   }
   std::shared_ptr<Node> element = FindNodeById(nodeId);
   if (element == nullptr)
      return NetworkPathCheckResult();
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathElement(%ls [%d]): found %ls: %ls [%d]", node.name,
                   static_cast<int>(node.id), elementType, element->getName(), static_cast<int>(element->getId()));
   if (secondPass && IsPollOutdated(*element))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathElement(%ls [%d]): forced status poll on node %ls [%d]", node.name,
                      static_cast<int>(node.id), element->getName(), static_cast<int>(element->getId()));
      PollUpstreamElement(*element, node);
   }
   // Read after the poll so that a new state counts, and read once so that both tests below work
   // on the same flags.
   uint32_t state = element->getState();
   if (state & DCSF_UNREACHABLE)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPathElement(%ls [%d]): %ls %ls [%d] is down", node.name,
                      static_cast<int>(node.id), elementType, element->getName(), static_cast<int>(element->getId()));
      node.sendPollerMsg(POLL_MSG_WARNING L"   %ls %ls is down\r\n", elementType, element->getName());
      // isProxy takes precedence over isSwitch. With both false, as the layer-3 check passes them,
      // the reason is that a router is down.
      int32_t reason = isProxy ? PATH_FAILURE_PROXY_NODE_DOWN : (isSwitch ? PATH_FAILURE_SWITCH_DOWN : PATH_FAILURE_ROUTER_DOWN);
      return NetworkPathCheckResult(reason, element->getId());
   }
   // A proxy can answer while its agent does not, and then nothing behind it can be reached
   // through that agent. Only nodes known to have a native agent are judged this way, and switches
   // and routers are not.
   if (isProxy && (state & NSF_AGENT_UNREACHABLE) && (element->getCapabilities() & NC_IS_NATIVE_AGENT))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPathElement(%ls [%d]): agent on %ls %ls [%d] is down", node.name,
                      static_cast<int>(node.id), elementType, element->getName(), static_cast<int>(element->getId()));
      node.sendPollerMsg(POLL_MSG_WARNING L"   Agent on %ls %ls is down\r\n", elementType, element->getName());
      return NetworkPathCheckResult(PATH_FAILURE_PROXY_AGENT_UNREACHABLE, element->getId());
   }
   return NetworkPathCheckResult();
}

// The zone proxies the node is reached through: those of the poll's
// evidence, else its assigned ones; a proxy whose agent failed the poll is
// a root cause even while the proxy itself answers.
static NetworkPathCheckResult CheckZoneProxies(Node &node, uint32_t requestId, bool secondPass, const StatusPollProxyEvidence &evidence)
{
   NetworkPathCheckResult result;
   if (evidence.isEmpty())
   {
      uint32_t primary = node.getAssignedZoneProxyId(false);
      uint32_t backup = node.getAssignedZoneProxyId(true);
      // An id of 0 means that no proxy is assigned. A node that is its own proxy is left out.
      if ((primary != 0) && (primary != node.getId()))
         result = NodePathCheckSteps::checkNetworkPathElement(node, primary, L"zone proxy", true, false, requestId, secondPass);
      // The backup is examined only if the primary gave no cause, and not a second time when both
      // ids are the same.
      if (!result.rootCauseFound && (backup != 0) && (backup != node.getId()) && (backup != primary))
         result = NodePathCheckSteps::checkNetworkPathElement(node, backup, L"zone proxy", true, false, requestId, secondPass);
      return result;
   }
   // All proxies are judged by state before the failures from the poll are considered. If proxy 7
   // is up but failed the poll and proxy 9 is down, the result is that 9 is down, and the loop
   // below is not reached.
   for (int i = 0; (i < evidence.count()) && !result.rootCauseFound; i++)
      if (evidence.proxyId(i) != node.getId())
         result = NodePathCheckSteps::checkNetworkPathElement(node, evidence.proxyId(i), L"zone proxy", true, false, requestId, secondPass);
   if (result.rootCauseFound)
      return result;
   for (int i = 0; i < evidence.count(); i++)
   {
      if (!evidence.failed(i) || (evidence.proxyId(i) == node.getId()))
         continue;
      std::shared_ptr<Node> proxy = FindNodeById(evidence.proxyId(i));
      // A proxy whose object no longer exists cannot be named as the cause, so the search goes on
      // with the next one.
      if (proxy == nullptr)
         continue;
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5,
                      L"Node::checkNetworkPathLayer2(%ls [%u]): communication with zone proxy %ls [%u] failed during status poll",
                      node.getName(), node.getId(), proxy->getName(), proxy->getId());
      node.sendPollerMsg(POLL_MSG_WARNING L"   Communication with agent on zone proxy %ls failed during status poll\r\n", proxy->getName());
      return NetworkPathCheckResult(PATH_FAILURE_PROXY_AGENT_UNREACHABLE, proxy->getId());
   }
   return result;
}

// Proxies matter only with zoning enabled, for a node in a known zone other than zone 0. A node
// that is itself a proxy of its zone is excluded, as it is not reached through the others.
static bool IsZoneProxyChecked(const Node &node)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING) || (node.getZoneUIN() == 0))
      return false;
   std::shared_ptr<Zone> zone = FindZoneByUIN(node.getZoneUIN());
   return (zone != nullptr) && !zone->isProxyNode(node.getId());
}

// The switch port or radio the node's interface is seen on, when the
// interface has no peer of its own.
static NetworkPathCheckResult CheckConnectionPoint(Node &node, const Interface &iface, bool secondPass)
{
   int type;
   // Searches by the MAC address of the node's interface, which works without peer information.
   std::shared_ptr<Interface> point = FindInterfaceConnectionPoint(iface.getMacAddress(), &type);
   if (point == nullptr)
      return NetworkPathCheckResult();
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPath(%ls [%d]): found connection point: %ls [%u]", node.getName(),
                   static_cast<int>(node.getId()), point->getName(), point->getId());
   std::shared_ptr<Node> switchNode = point->getParentNode();
   // Polls the switch that owns the port, so that the port's state is read after the poll. A
   // switch already marked unreachable is not polled again, and a port without a parent node is
   // judged as it is.
   if (secondPass && (switchNode != nullptr) && !(switchNode->getState() & DCSF_UNREACHABLE) && IsPollOutdated(*switchNode))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPath(%ls [%d]): forced status poll on node %ls [%d]", node.getName(),
                      static_cast<int>(node.getId()), switchNode->getName(), static_cast<int>(switchNode->getId()));
      PollUpstreamElement(*switchNode, node);
   }
   if (IsAdministrativelyDown(*point))
   {
      const wchar_t *switchName = (switchNode != nullptr) ? switchNode->getName() : L"UNKNOWN";
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5,
                      L"Node::checkNetworkPath(%ls [%u]): upstream interface %ls [%u] on switch %ls [%u] is administratively down",
                      node.getName(), node.getId(), point->getName(), point->getId(), switchName,
                      (switchNode != nullptr) ? switchNode->getId() : 0);
      node.sendPollerMsg(POLL_MSG_WARNING L"   Upstream interface %ls on node %ls is administratively down\r\n", point->getName(),
                         switchName);
      // A port without a known parent can still be the cause; the result then carries node id 0
      // together with the port's id.
      return NetworkPathCheckResult(PATH_FAILURE_INTERFACE_DISABLED, (switchNode != nullptr) ? switchNode->getId() : 0, point->getId());
   }
   return NetworkPathCheckResult();
}

// Runs its stages from the most specific to the widest and returns at the first cause. A stage
// that lacks its data is passed over, so an empty result does not prove that the segment works.
NetworkPathCheckResult Node::checkNetworkPathLayer2(uint32_t requestId, bool secondPass, const StatusPollProxyEvidence &evidence)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return NetworkPathCheckResult();
   if (IsZoneProxyChecked(*this))
   {
      NetworkPathCheckResult result = CheckZoneProxies(*this, requestId, secondPass, evidence);
      if (result.rootCauseFound)
         return result;
   }

   sendPollerMsg(L"Checking Ethernet connectivity...\r\n");
   InetAddress primaryIp = getPrimaryIpAddress();
   // Three cases follow: an interface with a known peer, where the peer node and its port are
   // checked; one without a peer, where the connection point is searched; and no interface, which
   // is only logged.
   std::shared_ptr<Interface> iface = findInterfaceByIP(primaryIp);
   if ((iface != nullptr) && (iface->getPeerNodeId() != 0))
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPath(%ls [%d]): found interface object for primary IP: %ls [%d]", name,
                      static_cast<int>(id), iface->getName(), static_cast<int>(iface->getId()));
      // The switch is judged before its port, so a switch that is down is reported as such. On the
      // second pass this may also poll it, and the port state below is then read afterwards.
      NetworkPathCheckResult result = NodePathCheckSteps::checkNetworkPathElement(*this, iface->getPeerNodeId(), L"upstream switch", false,
                                                                                  true, requestId, secondPass);
      if (result.rootCauseFound)
         return result;
      std::shared_ptr<Node> switchNode = FindNodeById(iface->getPeerNodeId());
      auto peer = std::static_pointer_cast<Interface>(FindObjectById(iface->getPeerInterfaceId(), OBJECT_INTERFACE));
      // The peer node and the peer interface are separate lookups, and either object may be
      // missing. The port is judged only when both were found, as the messages and the result name
      // both.
      if ((switchNode != nullptr) && (peer != nullptr) && IsAdministrativelyDown(*peer))
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5,
                         L"Node::checkNetworkPath(%ls [%d]): upstream interface %ls [%d] on switch %ls [%d] is administratively down", name,
                         static_cast<int>(id), peer->getName(), static_cast<int>(peer->getId()), switchNode->getName(),
                         static_cast<int>(switchNode->getId()));
         sendPollerMsg(POLL_MSG_WARNING L"   Upstream interface %ls on node %ls is administratively down\r\n", peer->getName(),
                       switchNode->getName());
         return NetworkPathCheckResult(PATH_FAILURE_INTERFACE_DISABLED, switchNode->getId(), peer->getId());
      }
   }
   else if (iface != nullptr)
   {
      NetworkPathCheckResult result = CheckConnectionPoint(*this, *iface, secondPass);
      if (result.rootCauseFound)
         return result;
   }
   else
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPath(%ls [%d]): cannot find interface object for primary IP", name,
                      static_cast<int>(id));
   }

   std::shared_ptr<Node> managementNode = FindNodeById(g_dwMgmtNode);
   // An interface in the node's subnet means that no router is needed between the two, so the
   // management node takes the router's place as the start of the trace.
   std::shared_ptr<Interface> managementInterface =
       (managementNode != nullptr) ? managementNode->findInterfaceInSameSubnet(primaryIp) : nullptr;
   // The trace finds its starting interface by index, so an index of 0 gives it nothing to start
   // from. Past this test managementNode is known to be set, since the interface came from it.
   if ((managementInterface == nullptr) || (managementInterface->getIfIndex() == 0))
      return NetworkPathCheckResult();
   ovlog_debug_tag(
       STATUS_POLL_DEBUG_TAG, 6,
       L"Node::checkNetworkPathLayer2(%ls [%u]): management node is on the same subnet, starting full L2 trace from %ls [%u] ifIndex=%u",
       name, id, managementNode->getName(), managementNode->getId(), managementInterface->getIfIndex());
   sendPollerMsg(L"Checking L2 path from management node %ls...\r\n", managementNode->getName());
   return NodePathCheckSteps::checkNetworkPathLayer2Trace(*this, managementNode, managementInterface->getIfIndex(), requestId, secondPass);
}

// Without an interface for the primary address the result is a placeholder, not an error. Callers
// have to test isValid() before searching for it, as the layer-2 trace does.
MacAddress Node::getPrimaryMacAddress() const
{
   std::shared_ptr<Interface> iface = findInterfaceByIP(getPrimaryIpAddress());
   return (iface != nullptr) ? iface->getMacAddress() : MacAddress(6);
}
