// The agent's network lists and tables read into the records the server
// works with: the ARP cache ("Net.ArpCache") and the IP routing table
// ("Net.IP.RoutingTable"), one line per entry.
#pragma once

#include "ovsrv-arp-cache.h"
#include "ovsrv-routing-table.h"

#include <memory>

class StringList;

// Lines shorter than 20 characters are skipped.
std::shared_ptr<ArpCache> ParseAgentArpCache(const StringList &lines);
std::shared_ptr<RoutingTable> ParseAgentRoutingTable(const StringList &lines);
