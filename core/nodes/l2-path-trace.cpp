// The layer-2 trace between two nodes: from the source's switch along the
// ports where each switch learned the destination's MAC address.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-paths.h"

#include <memory>
#include <set>
#include <vector>

static constexpr int L2_TRACE_MAX_SWITCHES = 30;

namespace
{
std::shared_ptr<Node> PeerNodeOf(const Interface &iface)
{
   uint32_t peerId = iface.getPeerNodeId();
   return (peerId != 0) ? std::static_pointer_cast<Node>(FindObjectById(peerId, OBJECT_NODE)) : nullptr;
}

bool IsBridge(const std::shared_ptr<Node> &node)
{
   return (node != nullptr) && (node->getCapabilities() & NC_IS_BRIDGE);
}

bool KnowsMac(const Node &node, const MacAddress &mac)
{
   std::shared_ptr<ForwardingDatabase> fdb = node.getSwitchForwardingDatabase();
   return (fdb != nullptr) && (fdb->findMacAddress(mac, nullptr) != 0);
}

std::vector<std::shared_ptr<Interface>> InterfacesOf(const Node &node)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   std::vector<std::shared_ptr<Interface>> interfaces;
   for (int i = 0; i < children->size(); i++)
      interfaces.push_back(std::static_pointer_cast<Interface>(children->getShared(i)));
   return interfaces;
}

void Arrive(NetworkPath *path, const std::shared_ptr<Node> &destination)
{
   path->addHop(destination, NETWORK_PATH_HOP_DESTINATION, 0, nullptr);
   path->setComplete();
}

// The switch the source hands its frames to, and the source's interface
// toward it (null when the source is the switch).
std::shared_ptr<Node> FirstSwitch(const std::shared_ptr<Node> &source, const Node &destination, const MacAddress &mac,
                                  std::shared_ptr<Interface> *uplink)
{
   std::shared_ptr<Interface> local = source->findInterfaceInSameSubnet(destination.getPrimaryIpAddress());
   if (local != nullptr)
   {
      std::shared_ptr<Node> peer = PeerNodeOf(*local);
      if (IsBridge(peer))
      {
         *uplink = local;
         return peer;
      }
   }
   for (const std::shared_ptr<Interface> &iface : InterfacesOf(*source))
   {
      std::shared_ptr<Node> peer = PeerNodeOf(*iface);
      if (IsBridge(peer) && KnowsMac(*peer, mac))
      {
         *uplink = iface;
         return peer;
      }
   }
   if (IsBridge(source) && KnowsMac(*source, mac))
      return source;
   return nullptr;
}

// From the first switch on, port by port; the path is completed where the
// destination is found.
void FollowForwardingDatabases(NetworkPath *path, std::shared_ptr<Node> current, const std::shared_ptr<Node> &destination,
                               const MacAddress &mac)
{
   std::set<uint32_t> visited;
   for (int steps = 0; steps < L2_TRACE_MAX_SWITCHES; steps++)
   {
      if (current == destination)
      {
         Arrive(path, destination);
         return;
      }
      if (!visited.insert(current->getId()).second)
         return;
      std::shared_ptr<ForwardingDatabase> fdb = current->getSwitchForwardingDatabase();
      uint32_t port = (fdb != nullptr) ? fdb->findMacAddress(mac, nullptr) : 0;
      if (port == 0)
         return;
      std::shared_ptr<Interface> iface = current->findInterfaceByIndex(port);
      path->addHop(current, NETWORK_PATH_HOP_L2_LINK, port, (iface != nullptr) ? iface->getName() : L"");
      if (iface == nullptr)
         return;
      if (iface->getPeerNodeId() == destination->getId())
      {
         Arrive(path, destination);
         return;
      }
      if (iface->getPeerNodeId() != 0)
      {
         std::shared_ptr<Node> peer = PeerNodeOf(*iface);
         if (!IsBridge(peer))
            return;
         current = peer;
         continue;
      }
      // No topology link is known, but a port that learned only this
      // address has the destination itself behind it.
      if (fdb->isSingleMacOnPort(port, nullptr))
         Arrive(path, destination);
      return;
   }
}
} // namespace

std::shared_ptr<NetworkPath> TraceL2Path(const std::shared_ptr<Node> &source, const std::shared_ptr<Node> &destination)
{
   auto path = std::make_shared<NetworkPath>(source->getPrimaryIpAddress());
   MacAddress mac = destination->getPrimaryMacAddress();
   if (!mac.isValid())
      return path;

   for (const std::shared_ptr<Interface> &iface : InterfacesOf(*source))
   {
      if (iface->getPeerNodeId() == destination->getId())
      {
         path->addHop(source, NETWORK_PATH_HOP_L2_LINK, 0, iface->getName());
         Arrive(path.get(), destination);
         return path;
      }
   }

   std::shared_ptr<Interface> uplink;
   std::shared_ptr<Node> firstSwitch = FirstSwitch(source, *destination, mac, &uplink);
   if (firstSwitch == nullptr)
      return path;
   if (firstSwitch != source)
      path->addHop(source, NETWORK_PATH_HOP_L2_LINK, 0, (uplink != nullptr) ? uplink->getName() : L"");
   FollowForwardingDatabases(path.get(), firstSwitch, destination, mac);
   return path;
}
