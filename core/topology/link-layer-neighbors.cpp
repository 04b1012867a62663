// The rule of a node's link layer neighbour list: each port in at most one relation.
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>

#define DEBUG_TAG L"topology.link"

bool LinkLayerNeighbors::isDuplicate(const LL_NEIGHBOR_INFO &neighbor) const
{
   for (int i = 0; i < m_connections.size(); i++)
   {
      const LL_NEIGHBOR_INFO *known = m_connections.get(i);
      bool sameRemote = (known->ifRemote == neighbor.ifRemote) && (known->objectId == neighbor.objectId);
      if (known->ifLocal == neighbor.ifLocal && sameRemote)
         return true;
      if (known->ifLocal == neighbor.ifLocal || sameRemote)
      {
         ovlog_debug_tag(DEBUG_TAG, 5,
                         L"LinkLayerNeighbors::isDuplicate: inconsistent data: %ls(ifLocal=%d remote=%d/%d) %ls(ifLocal=%d remote=%d/%d)",
                         GetLinkLayerProtocolName(known->protocol), static_cast<int>(known->ifLocal), static_cast<int>(known->objectId),
                         static_cast<int>(known->ifRemote), GetLinkLayerProtocolName(neighbor.protocol), static_cast<int>(neighbor.ifLocal),
                         static_cast<int>(neighbor.objectId), static_cast<int>(neighbor.ifRemote));
         return true;
      }
   }
   return false;
}

void LinkLayerNeighbors::addConnection(const LL_NEIGHBOR_INFO &neighbor)
{
   if ((neighbor.ifLocal == 0) || (neighbor.ifRemote == 0) || isDuplicate(neighbor))
      return;
   m_connections.add(neighbor);
}
