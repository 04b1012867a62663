// The topology poll's link-layer step: the neighbour list built anew, each
// neighbour recorded as the peer of the local interface (and the local one
// as the peer's), and stale peer data removed: an interface linked to
// itself, a peer object that is gone, a forwarding-database peer on a port
// that no longer sees one MAC, a peer not confirmed within the retention
// time.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-link-layer-neighbors.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-neighbors.h"
#include "node-topology-internal.h"

#include <ovlog.h>

#define DEBUG_TAG L"poll.topology"

static const wchar_t *NameOrNull(const std::shared_ptr<Interface> &iface)
{
   return (iface != nullptr) ? iface->getName() : L"(null)";
}

void NodeTopologySteps::updateLinkLayerNeighbors(Node &node, PollerInfo *poller)
{
   poller->setStatus(L"building neighbor list");
   std::shared_ptr<LinkLayerNeighbors> neighbors = BuildLinkLayerNeighborList(&node);
   if (neighbors == nullptr)
   {
      node.sendPollerMsg(L"\x7F"
                         L"eCannot get link layer topology\r\n");
      return;
   }
   node.sendPollerMsg(L"\x7Fi"
                      L"Link layer topology retrieved (%d connections found)\r\n",
                      neighbors->size());
   ovlog_debug_tag(DEBUG_TAG, 5, L"Link layer topology retrieved for node %ls [%d] (%d connections found)", node.name, node.id,
                   neighbors->size());
   node.setLinkLayerNeighbors(neighbors);
   node.sendPollerMsg(L"Updating peer information on interfaces\r\n");
   linkPeers(node, *neighbors);
   cleanUpPeers(node, *neighbors);
   node.sendPollerMsg(L"Link layer topology processed\r\n");
   ovlog_debug_tag(DEBUG_TAG, 5, L"Link layer topology processed for node %ls [%d]", node.name, node.id);
}

void NodeTopologySteps::linkPeers(Node &node, const LinkLayerNeighbors &neighbors)
{
   for (int i = 0; i < neighbors.size(); i++)
   {
      const LL_NEIGHBOR_INFO &neighbor = *neighbors.getConnection(i);
      if (neighbor.cached)
         continue;
      std::shared_ptr<NetObj> object = FindObjectById(neighbor.objectId);
      if (object == nullptr)
         continue;
      if (object->getObjectClass() == OBJECT_NODE)
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"Node::topologyPoll(%ls [%u]): found peer node %ls [%u], localIfIndex=%u remoteIfIndex=%u",
                         node.name, node.id, object->getName(), object->getId(), neighbor.ifLocal, neighbor.ifRemote);
         linkPeerNode(node, static_cast<Node &>(*object), neighbor.ifLocal, neighbor.ifRemote, neighbor.protocol);
      }
      else if (object->getObjectClass() == OBJECT_ACCESSPOINT)
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"Node::topologyPoll(%ls [%u]): found peer access point %ls [%u], localIfIndex=%u", node.name,
                         node.id, object->getName(), object->getId(), neighbor.ifLocal);
         linkPeerAccessPoint(node, static_cast<AccessPoint &>(*object), neighbor.ifLocal, neighbor.protocol);
      }
   }
}

void NodeTopologySteps::linkPeerNode(Node &node, Node &peer, uint32_t localIfIndex, uint32_t remoteIfIndex, LinkLayerProtocol protocol)
{
   std::shared_ptr<Interface> local = node.findInterfaceByIndex(localIfIndex);
   std::shared_ptr<Interface> remote = peer.findInterfaceByIndex(remoteIfIndex);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Node::topologyPoll(%ls [%u]): localIfObject=%ls remoteIfObject=%ls", node.name, node.id,
                   NameOrNull(local), NameOrNull(remote));
   if ((local == nullptr) || (remote == nullptr))
      return;
   uint32_t remotesOldPeer = remote->getPeerInterfaceId();
   if ((remotesOldPeer != 0) && (remotesOldPeer != local->getId()))
      ClearPeerOfObject(remotesOldPeer);
   uint32_t localsOldPeer = local->getPeerInterfaceId();
   if ((localsOldPeer != 0) && (localsOldPeer != remote->getId()))
      ClearPeerOfObject(localsOldPeer);
   local->setPeer(&peer, remote.get(), protocol, false);
   remote->setPeer(&node, local.get(), protocol, true);
   node.sendPollerMsg(L"   Local interface %ls linked to remote interface %ls:%ls\r\n", local->getName(), peer.getName(),
                      remote->getName());
   ovlog_debug_tag(DEBUG_TAG, 5, L"Local interface %ls:%ls linked to remote interface %ls:%ls", node.name, local->getName(), peer.getName(),
                   remote->getName());
}

void NodeTopologySteps::linkPeerAccessPoint(Node &node, AccessPoint &accessPoint, uint32_t localIfIndex, LinkLayerProtocol protocol)
{
   std::shared_ptr<Interface> local = node.findInterfaceByIndex(localIfIndex);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Node::topologyPoll(%ls [%u]): localIfObject=%ls", node.name, node.id, NameOrNull(local));
   if (local == nullptr)
      return;
   uint32_t accessPointsOldPeer = accessPoint.getPeerInterfaceId();
   if ((accessPointsOldPeer != 0) && (accessPointsOldPeer != local->getId()))
      ClearPeerOfObject(accessPointsOldPeer);
   uint32_t localsOldPeer = local->getPeerInterfaceId();
   if ((localsOldPeer != 0) && (localsOldPeer != accessPoint.getId()))
      ClearPeerOfObject(localsOldPeer);
   local->setPeer(&accessPoint, protocol);
   accessPoint.setPeer(&node, local.get(), protocol);
   node.sendPollerMsg(L"   Local interface %ls linked to access point %ls\r\n", local->getName(), accessPoint.getName());
   ovlog_debug_tag(DEBUG_TAG, 5, L"Local interface %ls:%ls linked to access point %ls", node.name, local->getName(), accessPoint.getName());
}

void NodeTopologySteps::cleanUpPeers(Node &node, const LinkLayerNeighbors &neighbors)
{
   int retentionDays = ConfigReadInt(L"Objects.Interfaces.PeerRetentionTime", 30);
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      uint32_t peerNodeId = iface->getPeerNodeId();
      if ((peerNodeId == node.id) && (iface->getPeerInterfaceId() == iface->getId()))
      {
         iface->clearPeer();
         ovlog_debug_tag(DEBUG_TAG, 6, L"Node::topologyPoll(%ls [%u]): Self-linked interface %ls [%u] fixed", node.name, node.id,
                         iface->getName(), iface->getId());
         continue;
      }
      if (peerNodeId == 0)
         continue;
      std::shared_ptr<NetObj> peer = FindObjectById(peerNodeId);
      if ((peer == nullptr) || ((peer->getObjectClass() != OBJECT_NODE) && (peer->getObjectClass() != OBJECT_ACCESSPOINT)))
      {
         node.sendPollerMsg(L"   Removed outdated peer information from interface %ls\r\n", iface->getName());
         ovlog_debug_tag(DEBUG_TAG, 6,
                         L"Node::topologyPoll(%ls [%u]): peer node set on interface \"%ls\" but node or access point object does not exist",
                         node.name, node.id, iface->getName());
         iface->clearPeer();
      }
      else if ((iface->getConfirmedOperState() == IF_OPER_STATE_UP) && (iface->getPeerDiscoveryProtocol() == LL_PROTO_FDB) &&
               neighbors.isMultipointInterface(iface->getIfIndex()))
      {
         ClearPeerOfObject(iface->getPeerInterfaceId());
         iface->clearPeer();
         ovlog_debug_tag(DEBUG_TAG, 6,
                         L"Node::topologyPoll(%ls [%u]): Removed outdated peer information from interface %ls [%u] (multiple MAC addresses "
                         L"detected)",
                         node.name, node.id, iface->getName(), iface->getId());
      }
      else if (iface->clearExpiredPeerData(static_cast<uint32_t>(retentionDays) * 86400))
      {
         node.sendPollerMsg(L"   Removed outdated peer information from interface %ls\r\n", iface->getName());
         ovlog_debug_tag(
             DEBUG_TAG, 6,
             L"Node::topologyPoll(%ls [%u]): removed outdated peer information from interface \"%ls\" [%u] (no confirmation for "
             L"more than %d days)",
             node.name, node.id, iface->getName(), iface->getId(), retentionDays);
      }
   }
}
