// The background pollers that watch the sockets of all direct agent
// connections: a poller serves at most AGENT_SOCKETS_PER_POLLER sockets, and
// the pool grows by a poller when all are full. Pollers live until the
// process ends; DisableAgentConnections shuts them down.
//
// Thread-safe.
#pragma once

#include <ovsockpoll.h>

#define AGENT_SOCKETS_PER_POLLER 62

// A poller with room for one more socket, its usage count already taken
// (the channel gives it back when closed); null once agent connections are
// disabled.
BackgroundSocketPollerHandle *AcquireAgentSocketPoller();
size_t GetAgentSocketPollerCount();
