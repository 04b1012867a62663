// The walk of the IP topology: depth-first from a node through its subnets,
// its point-to-point and /31 links and its VPN connectors. Registered with
// the topology subsystem's BuildIPTopology when the library loads.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-ip.h"
#include "ovcore-topology-map-objects.h"

#include <vector>

namespace
{
// A node reached from the one being expanded, and how the two are joined.
struct PeerInfo
{
   std::shared_ptr<Node> node;
   std::shared_ptr<Interface> localInterface;
   std::shared_ptr<Interface> remoteInterface;
   String linkName;
   uint8_t linkType;
};

uint32_t IdOrZero(const std::shared_ptr<Interface> &iface)
{
   return (iface != nullptr) ? iface->getId() : 0;
}

class IPTopologyBuilder
{
 public:
   IPTopologyBuilder(NetworkMapObjectList *topology, NetworkMap *filterMap, bool includeEndNodes)
       : m_topology(topology), m_filterMap(filterMap), m_includeEndNodes(includeEndNodes)
   {
   }

   void expand(const std::shared_ptr<Node> &node, int depth)
   {
      if (m_topology->isObjectExist(node->getId()))
         return;
      if (!IsAllowedOnFilterMap(m_filterMap, node))
         return;
      m_topology->addObject(node->getId());
      if (depth == 0)
         return;
      std::vector<PeerInfo> peers;
      std::unique_ptr<SharedObjectArray<NetObj>> subnets(node->getParents(OBJECT_SUBNET));
      for (const std::shared_ptr<NetObj> &subnet : *subnets)
         addSubnet(node, std::static_pointer_cast<Subnet>(subnet), depth, &peers);
      std::unique_ptr<SharedObjectArray<NetObj>> children(node->getChildren(-1));
      for (const std::shared_ptr<NetObj> &child : *children)
      {
         if (child->getObjectClass() == OBJECT_INTERFACE)
            addPairPeers(node, std::static_pointer_cast<Interface>(child), &peers);
         else if (child->getObjectClass() == OBJECT_VPNCONNECTOR)
            addTunnelPeer(static_cast<const VPNConnector &>(*child), &peers);
      }
      for (const PeerInfo &peer : peers)
      {
         expand(peer.node, depth - 1);
         m_topology->linkObjects(node->getId(), IdOrZero(peer.localInterface), nullptr, peer.node->getId(), IdOrZero(peer.remoteInterface),
                                 nullptr, peer.linkName.isEmpty() ? nullptr : peer.linkName.cstr(), peer.linkType);
      }
   }

 private:
   bool counts(const Node &node) const { return m_includeEndNodes || (node.getCapabilities() & NC_IS_ROUTER); }

   void addSubnet(const std::shared_ptr<Node> &node, const std::shared_ptr<Subnet> &subnet, int depth, std::vector<PeerInfo> *peers)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> members(subnet->getChildren(-1));
      if (members->size() < 2)
         return;
      InetAddress network = subnet->getIpAddress();
      std::shared_ptr<Interface> local = node->findInterfaceBySubnet(network);
      if ((members->size() == 2) && (((local != nullptr) && local->isPointToPoint()) || subnet->isPointToPoint()))
      {
         for (const std::shared_ptr<NetObj> &member : *members)
         {
            if ((member->getObjectClass() != OBJECT_NODE) || (member->getId() == node->getId()) ||
                m_topology->isObjectExist(member->getId()))
               continue;
            auto peer = std::static_pointer_cast<Node>(member);
            peers->push_back(PeerInfo{peer, local, peer->findInterfaceBySubnet(network), subnet->getName(), LINK_TYPE_NORMAL});
         }
         return;
      }
      if (!m_topology->isObjectExist(subnet->getId()))
      {
         m_topology->addObject(subnet->getId());
         for (const std::shared_ptr<NetObj> &member : *members)
         {
            if ((member->getObjectClass() != OBJECT_NODE) || (member->getId() == node->getId()))
               continue;
            auto memberNode = std::static_pointer_cast<Node>(member);
            if (!counts(*memberNode))
               continue;
            expand(memberNode, depth - 1);
            // The member's own expansion at depth 0 links nothing.
            if (depth == 1)
               m_topology->linkObjects(memberNode->getId(), IdOrZero(memberNode->findInterfaceBySubnet(network)), nullptr, subnet->getId(),
                                       0, nullptr, nullptr, LINK_TYPE_NORMAL);
         }
      }
      m_topology->linkObjects(node->getId(), IdOrZero(local), nullptr, subnet->getId(), 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   }

   // The far ends of the interface's /31 (IPv4) and /127 (IPv6) addresses.
   static void addPairPeers(const std::shared_ptr<Node> &node, const std::shared_ptr<Interface> &iface, std::vector<PeerInfo> *peers)
   {
      if (iface->getFlags() & IF_LOOPBACK)
         return;
      InetAddressList addresses = iface->getIpAddressList();
      for (int i = 0; i < addresses.size(); i++)
      {
         const InetAddress &address = addresses.get(i);
         int pairMask = (address.getFamily() == AF_INET) ? 31 : 127;
         if (address.getMaskBits() != pairMask)
            continue;
         InetAddress broadcast = address.getSubnetBroadcast();
         InetAddress other = address.equals(broadcast) ? address.getSubnetAddress() : broadcast;
         std::shared_ptr<Node> peer = FindNodeByIP(node->getZoneUIN(), other);
         if (peer == nullptr)
            continue;
         std::shared_ptr<Interface> remote = peer->findInterfaceByIP(other);
         if (remote != nullptr)
            peers->push_back(PeerInfo{peer, iface, remote, String(), LINK_TYPE_NORMAL});
      }
   }

   static void addTunnelPeer(const VPNConnector &connector, std::vector<PeerInfo> *peers)
   {
      auto gateway = std::static_pointer_cast<Node>(FindObjectById(connector.getPeerGateway(), OBJECT_NODE));
      if (gateway != nullptr)
         peers->push_back(PeerInfo{gateway, nullptr, nullptr, connector.getName(), LINK_TYPE_VPN});
   }

   NetworkMapObjectList *m_topology;
   NetworkMap *m_filterMap;
   bool m_includeEndNodes;
};

void WalkIPTopology(NetworkMapObjectList *topology, const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius,
                    bool includeEndNodes)
{
   IPTopologyBuilder(topology, filterMap, includeEndNodes).expand(root, radius);
}

const bool s_walkRegistered = (SetIPTopologyWalk(WalkIPTopology), true);
} // namespace
