// The server host's own network: its interfaces and its ARP cache, as the
// management node reports them.
//
// Thread-safety: any thread; each call reads the host anew.
#pragma once

#include <ovsrv-arp-cache.h>

#include <memory>

class InterfaceList;

// Every interface of the host with its addresses and prefix lengths, its
// MAC address and an ifType of 24 for loopback, else 6; new for the caller,
// null when the host's interfaces cannot be read.
InterfaceList *GetLocalInterfaceList();
// The host's IPv4 neighbours with a known MAC address; null when the host
// keeps no readable ARP table.
std::shared_ptr<ArpCache> GetLocalArpCache();
