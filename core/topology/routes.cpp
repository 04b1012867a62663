// Choosing the route of a destination from a routing table, and the table sorted so that the
// most specific routes come first.
#include "ovcore-topology-routes.h"

#include <algorithm>
#include <vector>

// The longest prefix wins, then the lower metric, then the earlier entry; a
// host route cannot be beaten.
const ROUTE *SelectBestRoute(const RoutingTable &table, const InetAddress &destination)
{
   const ROUTE *best = nullptr;
   for (int i = 0; i < table.size(); i++)
   {
      const ROUTE *route = table.get(i);
      if (!route->destination.contains(destination))
         continue;
      int bits = route->destination.getMaskBits();
      if (bits == route->destination.getMaxMaskBits())
         return route;
      int bestBits = (best != nullptr) ? best->destination.getMaskBits() : -1;
      if ((bits > bestBits) || ((bits == bestBits) && (route->metric < best->metric)))
         best = route;
   }
   return best;
}

void SortRoutingTable(RoutingTable *table)
{
   std::vector<ROUTE> routes;
   routes.reserve(table->size());
   for (int i = 0; i < table->size(); i++)
      routes.push_back(*table->get(i));
   std::stable_sort(routes.begin(), routes.end(),
                    [](const ROUTE &a, const ROUTE &b) { return a.destination.getMaskBits() > b.destination.getMaskBits(); });
   for (size_t i = 0; i < routes.size(); i++)
      *table->get(static_cast<int>(i)) = routes[i];
}
