// The layer-2 connections between every pair of the nodes a client picks on
// a network map.
#include "ovcore-nodes-l2-connections.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-map-objects.h"

void CollectL2ConnectionsBetween(const IntegerArray<uint32_t> &nodeIds, ObjectArray<ObjLink> *links)
{
   for (int i = 0; i < nodeIds.size(); i++)
   {
      std::shared_ptr<NetObj> node = FindObjectById(nodeIds.get(i), OBJECT_NODE);
      if (node == nullptr)
         continue;
      for (int j = i + 1; j < nodeIds.size(); j++)
         if (FindObjectById(nodeIds.get(j), OBJECT_NODE) != nullptr)
            static_cast<Node &>(*node).getL2Connections(nodeIds.get(j), links);
   }
}
