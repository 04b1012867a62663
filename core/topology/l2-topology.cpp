// The layer 2 topology around a node: its interfaces' peers, and theirs in turn, to the
// given depth.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-l2.h"
#include "ovcore-topology-map-objects.h"

#include <ovarray.h>

#include <set>

// Links the node to each node its interfaces are peered with, then goes on
// from those, each node expanded once.
static void AddPeersOf(NetworkMapObjectList *topology, Node *node, int depth, std::set<uint32_t> *expanded)
{
   if ((depth <= 0) || !expanded->insert(node->getId()).second)
      return;
   std::vector<std::shared_ptr<NetObj>> peers;
   std::unique_ptr<SharedObjectArray<NetObj>> children(node->getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      std::shared_ptr<NetObj> peer = FindObjectById(iface->getPeerNodeId(), OBJECT_NODE);
      if (peer == nullptr)
         continue;
      std::shared_ptr<NetObj> peerInterface = FindObjectById(iface->getPeerInterfaceId(), OBJECT_INTERFACE);
      topology->addObject(node->getId());
      topology->addObject(peer->getId());
      topology->linkObjects(node->getId(), iface->getId(), iface->getName(), peer->getId(), iface->getPeerInterfaceId(),
                            (peerInterface != nullptr) ? peerInterface->getName() : L"", nullptr, LINK_TYPE_NORMAL);
      peers.push_back(peer);
   }
   for (const std::shared_ptr<NetObj> &peer : peers)
      AddPeersOf(topology, static_cast<Node *>(peer.get()), depth - 1, expanded);
}

void BuildL2Topology(NetworkMapObjectList *topology, Node *root, NetworkMap *, int depth, bool, bool, bool)
{
   topology->addObject(root->getId());
   std::set<uint32_t> expanded;
   AddPeersOf(topology, root, depth, &expanded);
}
