// The network path check along traced paths: layer 3 follows the route
// from the management node through routers and VPN connectors, and the
// layer-2 trace follows the node's MAC address through the switches'
// forwarding databases.
#include "node-status-poll.h"

#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-topology-paths.h"
#include "node-path-check-internal.h"

#include <ovlog.h>
#include <ovsrvflags.h>

#include <set>

// Walks towards a node that does not answer and stops at the first element that explains why. The
// layer-3 check goes hop by hop along the route, judging each hop's node and then its VPN
// connector or interface. If that finds nothing on a complete path, the last routed hop becomes
// the start of the layer-2 trace, which moves from switch to switch by looking up the node's MAC
// address. Nodes on the way are judged by checkNetworkPathElement. An empty result means only that
// no cause was found, also when the walk could not go on.
static constexpr int L2_TRACE_MAX_HOPS = 10;

// The lookup is limited to OBJECT_NODE, which is what makes the static cast valid. A null result
// stays null through the cast.
static std::shared_ptr<Node> FindTraceNode(uint32_t id)
{
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

// Follows peer links and forwarding databases from the given interface towards the node. The start
// may be a real router or the management node itself, when that shares the node's subnet. A cause
// is reported in two cases: a node on the way fails its element check, or the port leading on is
// administratively down. Missing data of any kind ends the trace with an empty result.
NetworkPathCheckResult NodePathCheckSteps::checkNetworkPathLayer2Trace(Node &node, const std::shared_ptr<Node> &router, uint32_t ifIndex,
                                                                       uint32_t requestId, bool secondPass)
{
   MacAddress targetMac = node.getPrimaryMacAddress();
   if (!targetMac.isValid())
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathLayer2Trace(%ls [%d]): target node has no known MAC address",
                      node.name, static_cast<int>(node.id));
      return NetworkPathCheckResult();
   }
   std::shared_ptr<Interface> routerInterface = router->findInterfaceByIndex(ifIndex);
   if (routerInterface == nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"Node::checkNetworkPathLayer2Trace(%ls [%d]): cannot find interface with index %u on router %ls [%d]", node.name,
                      static_cast<int>(node.id), ifIndex, router->getName(), static_cast<int>(router->getId()));
      return NetworkPathCheckResult();
   }
   // The start node itself is not judged here; the trace begins with the peer on the far side of
   // its interface.
   uint32_t hop = routerInterface->getPeerNodeId();
   if (hop == 0)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"Node::checkNetworkPathLayer2Trace(%ls [%d]): router interface %ls has no peer information", node.name,
                      static_cast<int>(node.id), routerInterface->getName());
      return NetworkPathCheckResult();
   }
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                   L"Node::checkNetworkPathLayer2Trace(%ls [%d]): starting L2 trace from router %ls [%d], target MAC %ls", node.name,
                   static_cast<int>(node.id), router->getName(), static_cast<int>(router->getId()), targetMac.toString().cstr());

   std::set<uint32_t> visited;
   // Limits the trace to ten nodes, hops 0 to 9. Each round judges one node and picks the next
   // from the port on which that node has learned the MAC address.
   for (int hops = 0; hops < L2_TRACE_MAX_HOPS; hops++)
   {
      // Tested before anything else, so that the node being checked is not examined as its own
      // upstream switch.
      if (hop == node.id)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathLayer2Trace(%ls [%d]): reached target node, no failures found",
                         node.name, static_cast<int>(node.id));
         return NetworkPathCheckResult();
      }
      // insert() reports false for an id already in the set. With peers A, B and then A again, the
      // third round stops here instead of going round until the hop limit.
      if (!visited.insert(hop).second)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathLayer2Trace(%ls [%d]): loop detected at node [%u]", node.name,
                         static_cast<int>(node.id), hop);
         return NetworkPathCheckResult();
      }
      // Judged before its forwarding database is used, so a switch that is down is reported as the
      // cause and the trace does not go on from its old entries.
      NetworkPathCheckResult result = checkNetworkPathElement(node, hop, L"upstream switch", false, true, requestId, secondPass);
      if (result.rootCauseFound)
         return result;
      // The element check also returns an empty result for an id without a node object, so the
      // lookup here still has to be tested for null.
      std::shared_ptr<Node> switchNode = FindTraceNode(hop);
      if (switchNode == nullptr)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathLayer2Trace(%ls [%d]): cannot find node object [%u]", node.name,
                         static_cast<int>(node.id), hop);
         return NetworkPathCheckResult();
      }
      std::shared_ptr<ForwardingDatabase> fdb = switchNode->getSwitchForwardingDatabase();
      if (fdb == nullptr)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPathLayer2Trace(%ls [%d]): no FDB available on switch %ls [%d]",
                         node.name, static_cast<int>(node.id), switchNode->getName(), static_cast<int>(switchNode->getId()));
         return NetworkPathCheckResult();
      }
      // Port 0 stands for an address that was not found; other values are interface indexes on
      // this switch.
      uint32_t port = fdb->findMacAddress(targetMac, nullptr);
      if (port == 0)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                         L"Node::checkNetworkPathLayer2Trace(%ls [%d]): target MAC not found in FDB of switch %ls [%d]", node.name,
                         static_cast<int>(node.id), switchNode->getName(), static_cast<int>(switchNode->getId()));
         return NetworkPathCheckResult();
      }
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                      L"Node::checkNetworkPathLayer2Trace(%ls [%d]): target MAC found on ifIndex %u of switch %ls [%d]", node.name,
                      static_cast<int>(node.id), port, switchNode->getName(), static_cast<int>(switchNode->getId()));
      std::shared_ptr<Interface> switchPort = switchNode->findInterfaceByIndex(port);
      if (switchPort == nullptr)
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6,
                         L"Node::checkNetworkPathLayer2Trace(%ls [%d]): cannot find interface with index %u on switch %ls [%d]", node.name,
                         static_cast<int>(node.id), port, switchNode->getName(), static_cast<int>(switchNode->getId()));
         return NetworkPathCheckResult();
      }
      // Comes before the peer lookup, so a disabled port is reported even when nothing is known
      // about what is connected to it.
      if (IsAdministrativelyDown(*switchPort))
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5,
                         L"Node::checkNetworkPathLayer2Trace(%ls [%d]): interface %ls [%d] on switch %ls [%d] is administratively down",
                         node.name, static_cast<int>(node.id), switchPort->getName(), static_cast<int>(switchPort->getId()),
                         switchNode->getName(), static_cast<int>(switchNode->getId()));
         node.sendPollerMsg(POLL_MSG_WARNING L"   Upstream interface %ls on switch %ls is administratively down\r\n", switchPort->getName(),
                            switchNode->getName());
         return NetworkPathCheckResult(PATH_FAILURE_INTERFACE_DISABLED, switchNode->getId(), switchPort->getId());
      }
      uint32_t next = switchPort->getPeerNodeId();
      if (next == 0)
      {
         // Affects the log text only. Whether the port holds one address or many, the trace ends
         // without a cause, as there is no next node to go to.
         if (fdb->isSingleMacOnPort(port, nullptr))
            ovlog_debug_tag(
                STATUS_POLL_DEBUG_TAG, 6,
                L"Node::checkNetworkPathLayer2Trace(%ls [%d]): single MAC on port, likely direct connection from switch %ls [%d]",
                node.name, static_cast<int>(node.id), switchNode->getName(), static_cast<int>(switchNode->getId()));
         else
            ovlog_debug_tag(
                STATUS_POLL_DEBUG_TAG, 6,
                L"Node::checkNetworkPathLayer2Trace(%ls [%d]): no peer info on interface %ls of switch %ls [%d], stopping trace", node.name,
                static_cast<int>(node.id), switchPort->getName(), switchNode->getName(), static_cast<int>(switchNode->getId()));
         return NetworkPathCheckResult();
      }
      hop = next;
   }
   // Running out of hops is treated like any other trace that cannot be finished: no cause found.
   return NetworkPathCheckResult();
}

// The path to the node: the one traced now when it is complete, else the
// last complete one.
static std::shared_ptr<NetworkPath> PathToCheck(Node &node, const std::shared_ptr<Node> &managementNode,
                                                const std::shared_ptr<NetworkPath> &cached, bool *usesCached)
{
   *usesCached = false;
   std::shared_ptr<NetworkPath> trace = TraceRoute(managementNode, std::static_pointer_cast<Node>(node.shared_from_this()));
   // With no remembered path, even an incomplete trace is returned, so that the hops it does
   // contain can be checked.
   if (trace->isComplete() || (cached == nullptr))
      return trace;
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPath(%ls [%d]): current trace is incomplete, using cached trace",
                   node.getName(), static_cast<int>(node.getId()));
   *usesCached = true;
   // The flag set above tells the caller not to store this path again as a newly traced one.
   return cached;
}

// A traced hop starts at a node; anything else is no hop to check.
static std::shared_ptr<Node> HopNode(const NetworkPathElement &hop)
{
   if ((hop.object == nullptr) || (hop.object->getObjectClass() != OBJECT_NODE))
      return nullptr;
   return std::static_pointer_cast<Node>(hop.object);
}

// A node seen twice on the path: the traffic goes round in circles.
static void ReportRoutingLoop(Node &node, const NetworkPath &path, const Node &managementNode, size_t hopIndex)
{
   // Needs hopIndex to be at least 1, which the caller ensures. On a path A, B, C, B the repeat is
   // at index 3: previous is C, whose route sends the traffic back, and current is B.
   const NetworkPathElement &previous = path.getHopInfo(static_cast<int>(hopIndex) - 1);
   const NetworkPathElement &current = path.getHopInfo(static_cast<int>(hopIndex));
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPath(%ls [%d]): routing loop detected on upstream node %ls [%d]",
                   node.getName(), static_cast<int>(node.getId()), previous.object->getName(), static_cast<int>(previous.object->getId()));
   node.sendPollerMsg(POLL_MSG_WARNING L"   Routing loop detected on upstream node %ls\r\n", previous.object->getName());
   // The event is raised on the previous hop, because its route closes the loop: prefix and next
   // hop address come from that hop, and the next hop node is the repeated one.
   EventBuilder(SYS_ROUTING_LOOP_DETECTED, previous.object->getId())
       .param(L"protocol", (path.getSourceAddress().getFamily() == AF_INET6) ? L"IPv6" : L"IPv4")
       .param(L"destNodeId", node.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"destAddress", node.getPrimaryIpAddress())
       .param(L"sourceNodeId", managementNode.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"sourceAddress", path.getSourceAddress())
       .param(L"prefix", previous.route)
       .param(L"prefixLength", static_cast<int32_t>(previous.route.getMaskBits()))
       .param(L"nextHopNodeId", current.object->getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"nextHopAddress", previous.nextHop)
       .post();
}

static bool IsEarlierHop(const NetworkPath &path, size_t hopIndex)
{
   // The decrement sits in the condition because the index is unsigned. For hopIndex 3 the loop
   // looks at 2, 1 and 0, and for 0 it does not run.
   for (size_t i = hopIndex; i-- > 0;)
      if (path.getHopInfo(static_cast<int>(i)).object == path.getHopInfo(static_cast<int>(hopIndex)).object)
         return true;
   return false;
}

// Traces the route, walks its hops until one yields a cause, then tries layer 2 behind the last
// router. A complete fresh trace is remembered at the end for later checks, whether or not a cause
// was found.
NetworkPathCheckResult NodePathCheckSteps::checkNetworkPathLayer3(Node &node, uint32_t requestId, bool secondPass)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return NetworkPathCheckResult();
   std::shared_ptr<Node> managementNode = FindTraceNode(g_dwMgmtNode);
   if (managementNode == nullptr)
   {
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPath(%ls [%d]): cannot find management node", node.name,
                      static_cast<int>(node.id));
      return NetworkPathCheckResult();
   }
   std::shared_ptr<NetworkPath> cached;
   {
      // The lock covers just the copy of the pointer, so it is not held during the trace and the
      // polls that follow. The copy keeps the path alive if another thread replaces the stored
      // one.
      LockGuard guard(node.m_mutex);
      cached = node.m_pollState.lastKnownNetworkPath;
   }
   bool usesCached;
   std::shared_ptr<NetworkPath> path = PathToCheck(node, managementNode, cached, &usesCached);
   if (path == nullptr)
      return NetworkPathCheckResult();
   ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5, L"Node::checkNetworkPath(%ls [%d]): trace available, %d hops, %ls", node.name,
                   static_cast<int>(node.id), path->getHopCount(), path->isComplete() ? L"complete" : L"incomplete");
   node.sendPollerMsg(L"Checking network path (%ls pass)...\r\n", secondPass ? L"second" : L"first");

   NetworkPathCheckResult result;
   for (size_t i = 0; (i < static_cast<size_t>(path->getHopCount())) && !result.rootCauseFound; i++)
   {
      const NetworkPathElement &hop = path->getHopInfo(static_cast<int>(i));
      std::shared_ptr<Node> hopNode = HopNode(hop);
      // The checked node is normally on its own path and must not be judged as its own upstream.
      // Hops that do not start at a node are passed over too.
      if ((hopNode == nullptr) || (hopNode->getId() == node.id))
         continue;
      // Tested before the element check, since the repeated node was already judged at its first
      // appearance. The test on i also guarantees that the report has a previous hop to read.
      if ((i > 0) && IsEarlierHop(*path, i))
      {
         ReportRoutingLoop(node, *path, *managementNode, i);
         // The result names the node that appears twice, while the event and the poller message
         // name the hop before it.
         result = NetworkPathCheckResult(PATH_FAILURE_ROUTING_LOOP, hopNode->getId());
         break;
      }
      ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 6, L"Node::checkNetworkPath(%ls [%d]): checking upstream router %ls [%d]", node.name,
                      static_cast<int>(node.id), hopNode->getName(), static_cast<int>(hopNode->getId()));
      // The node comes before its interface or connector: if the node is down, that is the cause
      // returned and the parts below it are not looked at.
      result = checkNetworkPathElement(node, hopNode->getId(), L"upstream router", false, false, requestId, secondPass);
      if (result.rootCauseFound)
         break;
      if (hop.type == NETWORK_PATH_HOP_VPN)
      {
         // On a VPN hop ifIndex holds the object id of the VPN connector, not an interface index,
         // so it must not reach the interface lookup below.
         std::shared_ptr<NetObj> connector = FindObjectById(hop.ifIndex, OBJECT_VPNCONNECTOR);
         if ((connector != nullptr) && (connector->getStatus() == STATUS_CRITICAL))
            result = NetworkPathCheckResult(PATH_FAILURE_VPN_TUNNEL_DOWN, hopNode->getId(), connector->getId());
         // If the connector was critical, the loop condition sees the cause in result and ends the
         // walk.
         continue;
      }
      std::shared_ptr<Interface> iface = hopNode->findInterfaceByIndex(hop.ifIndex);
      if ((iface != nullptr) && IsAdministrativelyDown(*iface))
      {
         ovlog_debug_tag(STATUS_POLL_DEBUG_TAG, 5,
                         L"Node::checkNetworkPath(%ls [%d]): upstream interface %ls [%d] on node %ls [%d] is administratively down",
                         node.name, static_cast<int>(node.id), iface->getName(), static_cast<int>(iface->getId()), hopNode->getName(),
                         static_cast<int>(hopNode->getId()));
         node.sendPollerMsg(POLL_MSG_WARNING L"   Upstream interface %ls on node %ls is administratively down\r\n", iface->getName(),
                            hopNode->getName());
         result = NetworkPathCheckResult(PATH_FAILURE_INTERFACE_DISABLED, hopNode->getId(), iface->getId());
      }
   }

   // Needs a complete path: on an incomplete one the last known router need not be the one in
   // front of the node.
   if (!result.rootCauseFound && path->isComplete())
   {
      // Searches from the end for the last routed hop. With hops R1, R2 and the node itself, index
      // 2 is skipped, R2 at index 1 is traced, and the break leaves R1 untouched.
      for (int i = path->getHopCount(); i-- > 0;)
      {
         const NetworkPathElement &hop = path->getHopInfo(i);
         std::shared_ptr<Node> hopNode = HopNode(hop);
         if ((hop.type != NETWORK_PATH_HOP_ROUTE) || (hopNode == nullptr) || (hopNode->getId() == node.id))
            continue;
         if (hop.ifIndex != 0)
         {
            node.sendPollerMsg(L"Checking L2 path from last router %ls...\r\n", hopNode->getName());
            result = checkNetworkPathLayer2Trace(node, hopNode, hop.ifIndex, requestId, secondPass);
         }
         // Leaves the loop even when the interface index was 0 and no trace ran, because a router
         // further back is not the one next to the node.
         break;
      }
   }

   // An incomplete trace must not replace the last complete one. A cached path is not written back
   // either, as that could overwrite a newer path stored in the meantime.
   if (path->isComplete() && !usesCached)
   {
      LockGuard guard(node.m_mutex);
      node.m_pollState.lastKnownNetworkPath = path;
   }
   return result;
}
