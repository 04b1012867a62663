// The layer-2 topology around a node, as network maps and the ad-hoc map
// request show it: drawn from each node's stored link-layer neighbour list
// (and, when asked, its cables and wireless clients) out to depth hops
// from the root. Built in the nodes layer (node-l2-topology.cpp), which
// sees the nodes' neighbour lists.
//
// Thread-safety: any thread; reads the nodes' immutable snapshots.
#pragma once

class NetworkMap;
class NetworkMapObjectList;
class Node;

// Adds the root and its neighbourhood. A node already in the list, or one
// that filterMap (when given) does not admit, adds nothing; end nodes are
// followed only with includeEndNodes, access points always.
void BuildL2Topology(NetworkMapObjectList *topology, Node *root, NetworkMap *filterMap, int depth, bool includeEndNodes, bool includeL1Links,
                     bool includeWirelessClients);
