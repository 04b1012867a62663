// Choosing the route of a destination from a routing table, and the table sorted so that the
// most specific routes come first.
#include "ovcore-topology-routes.h"

#include <algorithm>
#include <vector>

const ROUTE *SelectBestRoute(const RoutingTable &table, const InetAddress &destination)
{
   for (int i = 0; i < table.size(); i++)
   {
      const ROUTE *route = table.get(i);
      if (route->destination.contains(destination))
         return route;
   }
   return nullptr;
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
