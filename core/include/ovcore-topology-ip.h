// The layer-3 neighbourhood of a node: the subnets it is attached to with
// the routers (or all nodes) in them, point-to-point and /31 links and VPN
// tunnels, out to a radius, as a map's objects and links.
//
// The walk itself needs subnets, interfaces and connectors, which lie above
// this folder: the node subsystem registers it at load time, and until it
// has the graph stays empty.
#pragma once

#include <memory>

class NetworkMap;
class NetworkMapObjectList;
class Node;

// Fills topology with root's neighbourhood out to radius (already in 1 to
// 255); the map, when given, only filters which nodes may appear.
using IPTopologyWalk = void (*)(NetworkMapObjectList *topology, const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius,
                                bool includeEndNodes);
void SetIPTopologyWalk(IPTopologyWalk walk);

// Owned by the caller; the radius as EffectiveTopologyRadius gives it.
// includeEndNodes makes every node of a subnet count, not only routers.
std::shared_ptr<NetworkMapObjectList> BuildIPTopology(const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius,
                                                      bool includeEndNodes);
