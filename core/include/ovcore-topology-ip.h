// The layer-3 neighbourhood of a node: the subnets it is attached to and
// the nodes in them, out to a radius, as a map's objects and links.
//
// So far a least form: every node of a subnet counts (as with end nodes
// included), links name no interfaces, and point-to-point subnets, /31
// pairs and VPN connectors are not followed; the map does not filter.
#pragma once

#include <memory>

class NetObj;
class NetworkMap;
class NetworkMapObjectList;

// Owned by the caller; the radius as EffectiveTopologyRadius gives it.
std::shared_ptr<NetworkMapObjectList> BuildIPTopology(const std::shared_ptr<NetObj> &root, NetworkMap *filterMap, int radius,
                                                      bool includeEndNodes);
