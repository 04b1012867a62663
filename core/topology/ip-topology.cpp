// The IP topology around a node, built by the walk the node subsystem
// registered.
#include "ovcore-topology-ip.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-radius.h"

#include <atomic>

static std::atomic<IPTopologyWalk> s_walk{nullptr};

void SetIPTopologyWalk(IPTopologyWalk walk)
{
   s_walk.store(walk);
}

std::shared_ptr<NetworkMapObjectList> BuildIPTopology(const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius,
                                                      bool includeEndNodes)
{
   auto topology = std::make_shared<NetworkMapObjectList>();
   IPTopologyWalk walk = s_walk.load();
   if (walk != nullptr)
      walk(topology.get(), root, filterMap, EffectiveTopologyRadius(radius), includeEndNodes);
   return topology;
}
