// Route selection in a routing table.
#pragma once

#include <ovinetaddr.h>
#include <ovsrv-routing-table.h>

// The most specific route whose destination network holds the address,
// the one with the lower metric among equally specific ones (the earlier
// on a tie); null when none does. The route belongs to the table.
const ROUTE *SelectBestRoute(const RoutingTable &table, const InetAddress &destination);
