// What the session registry offers the listener, the client manager and the
// console list of this folder beyond the public registry functions.
//
// Thread-safety: any thread, except that InitClientSessionRegistry runs
// before the first registration and DestroyClientSessionPollers after the
// last session has gone.
#pragma once

#include "ovcore-sessions.h"

#include <functional>

// Reads "ClientConnector.MaxSessionsPerPoller" (cut to 63) and fills the
// identifier pool for "MaxClientSessions" sessions.
void InitClientSessionRegistry();
// Gives the session a poller shared with others and the next free
// identifier; false, with the session left untouched, when all
// "MaxClientSessions" identifiers are in use.
bool RegisterConnectedClientSession(ClientSession *session);
// Every registered session, closing ones included, under the read lock; the
// callback must not register or unregister sessions.
void ForEachRegisteredSession(const std::function<void(ClientSession *)> &callback);
// Stops and frees the pollers of the sessions; none may be registered.
void DestroyClientSessionPollers();
