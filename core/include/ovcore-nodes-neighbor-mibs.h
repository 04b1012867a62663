// A node's link-layer neighbours from the CDP cache, the NDP topology table
// and the BRIDGE-MIB spanning-tree port table. Each collector checks the
// node's own capability and adds through the neighbour list's one-relation
// rule; they run on the topology poll's thread, the list private to the call.
#pragma once

class LinkLayerNeighbors;
class Node;

// For a node with isCdp.
void AddCDPNeighbors(Node *node, LinkLayerNeighbors *neighbors);
// For a node with isNdp.
void AddNDPNeighbors(Node *node, LinkLayerNeighbors *neighbors);
// For a node with isStp: each forwarding or blocking port's designated
// bridge and port, where that bridge is another known node.
void AddSTPNeighbors(Node *node, LinkLayerNeighbors *neighbors);

// What a collector's walk handler gets as its context.
struct NeighborCollection
{
   Node *node;
   LinkLayerNeighbors *neighbors;
};
