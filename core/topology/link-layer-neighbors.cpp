// A node's link layer neighbours, from its host connections and its known links, without
// duplicates.
#include "ovcore-nodes-node.h"
#include "ovcore-topology-neighbors.h"

bool LinkLayerNeighbors::isDuplicate(const LL_NEIGHBOR_INFO &neighbor) const
{
   for (const LL_NEIGHBOR_INFO &known : m_connections)
   {
      if ((known.ifLocal == neighbor.ifLocal) && (known.ifRemote == neighbor.ifRemote) && (known.objectId == neighbor.objectId))
         return true;
   }
   return false;
}

std::shared_ptr<LinkLayerNeighbors> BuildLinkLayerNeighborList(Node *node)
{
   auto neighbors = std::make_shared<LinkLayerNeighbors>();
   node->addHostConnections(neighbors.get());
   node->addExistingConnections(neighbors.get());
   return neighbors;
}
