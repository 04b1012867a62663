#include "ovcore-topology-routes.h"

const ROUTE *SelectBestRoute(const RoutingTable &table, const InetAddress &destination)
{
   const ROUTE *best = nullptr;
   for (int i = 0; i < table.size(); i++)
   {
      const ROUTE *route = table.get(i);
      if ((route->destination.getFamily() != destination.getFamily()) || !route->destination.contains(destination))
         continue;
      // Nothing is more specific than a host route.
      if (route->destination.getMaskBits() == route->destination.getMaxMaskBits())
         return route;
      if ((best == nullptr) || (route->destination.getMaskBits() > best->destination.getMaskBits()) ||
          ((route->destination.getMaskBits() == best->destination.getMaskBits()) && (route->metric < best->metric)))
         best = route;
   }
   return best;
}
