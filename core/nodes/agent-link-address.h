// Where a node's agent is asked, for direct links and server-opened
// tunnels alike.
#pragma once

#include <ovinetaddr.h>

class Node;

// The primary address, or for the management node the configured external
// agent name resolved (false when it does not resolve; the debug lines
// name the caller).
bool ResolveAgentAddress(const Node &node, const wchar_t *caller, InetAddress *address);
// A usable unicast address, or loopback, where the management node and
// agents beside the server are reached.
bool IsAgentAddressUsable(const InetAddress &address);
