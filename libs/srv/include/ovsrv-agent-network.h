// The agent's network lists and tables read into the records the server
// works with: its interfaces (the table "Net.Interfaces" or the older list
// "Net.InterfaceList"), the ARP cache ("Net.ArpCache") and the IP routing
// table ("Net.IP.RoutingTable"), one line per entry.
//
// An interface address given without a prefix length gets /24 (IPv4) or
// /64 (IPv6).
#pragma once

#include "ovsrv-arp-cache.h"
#include "ovsrv-routing-table.h"

#include <memory>

class InterfaceList;
class StringList;
class Table;

// Null when a column the server needs (INDEX, NAME, MAC_ADDRESS,
// IP_ADDRESSES) is missing; rows with index 0 are skipped.
InterfaceList *ParseAgentInterfaceTable(const Table &table);
// One line per address: "index address[/bits] type[(mtu)] mac name"; the
// lines after the first of an interface only add their address.
InterfaceList *ParseAgentInterfaceList(const StringList &lines);

// Lines shorter than 20 characters are skipped.
std::shared_ptr<ArpCache> ParseAgentArpCache(const StringList &lines);
std::shared_ptr<RoutingTable> ParseAgentRoutingTable(const StringList &lines);
