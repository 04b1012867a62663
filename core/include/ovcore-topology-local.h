// The server host's own network: its interfaces and its ARP cache, as the
// management node reports them.
//
// Thread-safety: any thread; each call reads the host anew.
#pragma once

#include <ovsrv-arp-cache.h>

#include <cstdint>
#include <memory>

class InterfaceList;

// The port of the agent on this host that answers when the host's own
// tables cannot be read.
#define LOCAL_AGENT_PORT 4700

// Every interface of the host with its addresses and prefix lengths, its
// MAC address and the ifType of its link's hardware type; new for the
// caller. When the host's interfaces cannot be read, the local agent's
// list; null when that fails too.
InterfaceList *GetLocalInterfaceList();
// The host's IPv4 neighbours with a known MAC address. When the host keeps
// no readable ARP table, the local agent's cache; null when that fails too.
std::shared_ptr<ArpCache> GetLocalArpCache();
// The same from the kernel's ARP table file, falling back to the agent on
// the loopback address at agentPort.
std::shared_ptr<ArpCache> GetArpCacheFrom(const char *arpTableFile, uint16_t agentPort);

// What the agent on the loopback address at port reports; null when it
// cannot be reached.
InterfaceList *LocalAgentInterfaceList(uint16_t port);
std::shared_ptr<ArpCache> LocalAgentArpCache(uint16_t port);
