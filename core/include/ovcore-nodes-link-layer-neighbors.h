// The link-layer neighbours of a node, gathered from its LLDP, CDP, NDP and
// STP tables, its forwarding database and the peers cached on its interfaces.
//
// Thread-safety: any thread; the node's tables are read under their own locks.
#pragma once

#include "ovcore-topology-neighbors.h"

#include <memory>

class Node;

// The node's neighbours from the sources above; never none.
std::shared_ptr<LinkLayerNeighbors> BuildLinkLayerNeighborList(Node *node);
