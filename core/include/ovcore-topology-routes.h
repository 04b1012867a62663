// Route selection in a routing table sorted longest prefix first.
#pragma once

#include <ovinetaddr.h>
#include <ovsrv-routing-table.h>

// The most specific route whose destination network holds the address, the
// lower metric among equally specific ones; null when none does. The route
// belongs to the table.
const ROUTE *SelectBestRoute(const RoutingTable &table, const InetAddress &destination);

// Sorts the table longest prefix first, keeping the order of equal ones.
void SortRoutingTable(RoutingTable *table);
