// The IP topology around a node: depth-first through the subnets it is
// attached to and the nodes in them.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-classes.h"
#include "ovcore-topology-ip.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-radius.h"

#include <ovarray.h>

namespace
{
void AddIPNeighbourhood(NetworkMapObjectList *topology, const std::shared_ptr<NetObj> &node, int depth)
{
   if (topology->isObjectExist(node->getId()))
      return;
   topology->addObject(node->getId());
   if (depth == 0)
      return;
   std::unique_ptr<SharedObjectArray<NetObj>> subnets(node->getParents(OBJECT_SUBNET));
   for (const std::shared_ptr<NetObj> &subnet : *subnets)
   {
      // A subnet of this node alone leads nowhere.
      if (subnet->getChildrenCount(OBJECT_NODE) < 2)
         continue;
      if (!topology->isObjectExist(subnet->getId()))
      {
         topology->addObject(subnet->getId());
         std::unique_ptr<SharedObjectArray<NetObj>> members(subnet->getChildren(OBJECT_NODE));
         for (const std::shared_ptr<NetObj> &member : *members)
         {
            if (member->getId() == node->getId())
               continue;
            AddIPNeighbourhood(topology, member, depth - 1);
            // The member's own expansion at depth 0 links nothing.
            if (depth == 1)
               topology->linkObjects(member->getId(), 0, nullptr, subnet->getId(), 0, nullptr, nullptr, LINK_TYPE_NORMAL);
         }
      }
      topology->linkObjects(node->getId(), 0, nullptr, subnet->getId(), 0, nullptr, nullptr, LINK_TYPE_NORMAL);
   }
}
} // namespace

std::shared_ptr<NetworkMapObjectList> BuildIPTopology(const std::shared_ptr<NetObj> &root, NetworkMap *filterMap, int radius,
                                                      bool includeEndNodes)
{
   auto topology = std::make_shared<NetworkMapObjectList>();
   AddIPNeighbourhood(topology.get(), root, EffectiveTopologyRadius(radius));
   return topology;
}
