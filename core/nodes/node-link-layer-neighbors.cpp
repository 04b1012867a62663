// A node's link layer neighbours from every source it supports, in order of
// precedence: its LLDP remote tables, its host connections and its known
// links.
#include "ovcore-nodes-lldp.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>

#define DEBUG_TAG L"topology.link"

std::shared_ptr<LinkLayerNeighbors> BuildLinkLayerNeighborList(Node *node)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): building link level topology", node->getName(), node->getId());
   auto neighbors = std::make_shared<LinkLayerNeighbors>();
   // A node with agent LLDP answers from the agent's table, not read yet.
   if (!(node->getCapabilities() & NC_HAS_AGENT_LLDP))
      AddLLDPNeighbors(node, neighbors.get());
   node->addHostConnections(neighbors.get());
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildLinkLayerNeighborList(%ls [%u]): %d connections found", node->getName(), node->getId(), neighbors->size());
   node->addExistingConnections(neighbors.get());
   return neighbors;
}
