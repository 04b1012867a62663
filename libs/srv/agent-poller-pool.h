// The background pollers that watch the sockets of all direct agent
// connections and, apart from them, of all outbound agent tunnels: a poller
// serves at most AGENT_SOCKETS_PER_POLLER sockets, and a list grows by a
// poller when all are full. Pollers live until the process ends;
// DisableAgentConnections shuts down those of direct connections.
//
// Thread-safe.
#pragma once

#include <ovsockpoll.h>

#include <memory>
#include <vector>

#define AGENT_SOCKETS_PER_POLLER 62

// A poller with room for one more socket, its usage count already taken
// (the channel gives it back when closed); null once agent connections are
// disabled.
BackgroundSocketPollerHandle *AcquireAgentSocketPoller();
size_t GetAgentSocketPollerCount();

// A poller for an outbound tunnel's socket, its usage count already taken
// (the tunnel gives it back when destroyed).
BackgroundSocketPollerHandle *AcquireOutboundTunnelPoller();
