// Routing tables and interface peers that the path tests give their nodes
// in place of the polls that would read them.
#pragma once

#include "lookup-tree.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovsrv-routing-table.h>

#include <initializer_list>
#include <memory>

// A route of metric 1, as a routing table poll would keep it.
inline ROUTE TestRoute(const wchar_t *network, int maskBits, const wchar_t *nextHop, uint32_t ifIndex)
{
   return ROUTE{Address(network, maskBits), Address(nextHop), ifIndex, 4, 1, 2};
}

inline void SetRoutes(const std::shared_ptr<Node> &router, std::initializer_list<ROUTE> routes)
{
   auto table = std::make_shared<RoutingTable>(4);
   for (const ROUTE &r : routes)
      table->add(r);
   router->setCachedRoutingTable(table);
}

// Two interfaces that see each other over LLDP.
inline void ConnectPeers(const std::shared_ptr<Node> &a, const std::shared_ptr<Interface> &aPort, const std::shared_ptr<Node> &b,
                         const std::shared_ptr<Interface> &bPort)
{
   aPort->setPeer(b.get(), bPort.get(), LL_PROTO_LLDP, false);
   bPort->setPeer(a.get(), aPort.get(), LL_PROTO_LLDP, false);
}
