// The layer-2 topology around a node, as network maps and the ad-hoc map
// request show it.
//
// So far built from the peers stored on interfaces only: each node joins
// the list with a link to every node its interfaces are peered with, out
// to depth hops from the root. End nodes, layer-1 (physical) links and
// wireless clients are not told apart yet, so their switches change
// nothing.
#pragma once

class NetworkMap;
class NetworkMapObjectList;
class Node;

void BuildL2Topology(NetworkMapObjectList *topology, Node *root, NetworkMap *map, int depth, bool includeEndNodes, bool useL1Topology,
                     bool includeWirelessClients);
