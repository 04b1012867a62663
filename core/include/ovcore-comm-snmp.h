// SNMP beyond single requests: a device's IP routing table.
//
// Thread-safety: every function may be called from any thread.
// Ownership: routing tables returned here belong to the caller.
#pragma once

#include <ovsnmp.h>
#include <ovsrv-routing-table.h>
#include <ovstrlist.h>

#include <memory>

class Node;

// The node's routing table from inetCidrRouteTable, ipCidrRouteTable,
// ipForwardTable or ipRouteTable, the first that gives routes; null when
// none of them can be read.
std::shared_ptr<RoutingTable> SnmpGetRoutingTable(SNMP_Transport *transport, const Node &node);
