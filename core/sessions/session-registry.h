// What the session registry offers the listener, the client manager and the
// console list of this folder beyond the public registry functions.
//
// Thread-safety: any thread, except that InitClientSessionRegistry runs
// before the first registration and DestroyClientSessionPollers after the
// last session has gone.
#pragma once

#include "ovcore-sessions.h"

#include <functional>

// Reads "ClientConnector.MaxSessionsPerPoller" (cut to 63), the limits of
// connections not logged in ("Client.PreLoginSessionShare", a percentage
// of the identifiers cut to 100, and "Client.MaxPreLoginSessionsPerAddress",
// 0 for no limit) and "Client.LoginTimeout", and fills the identifier pool
// for "MaxClientSessions" sessions.
void InitClientSessionRegistry();
// How long a session not logged in keeps its place in a full share against
// newcomers, in milliseconds (DEFAULT_WAITING_GRACE_MS); tests change it.
void SetPreLoginGraceMs(int64_t graceMs);

enum class SessionAdmission
{
   Admitted,
   // All "MaxClientSessions" identifiers are in use.
   RegistryFull,
   // Sessions not logged in hold their whole share of the identifiers, none
   // of them past its grace time.
   PreLoginShareFull,
   // The peer's address group (ovwaiting-admission.h) has as many sessions
   // not logged in as it may.
   AddressCapReached
};

// Admitted: the session has a poller shared with others, the next free
// identifier and its login deadline; when the share was full, the session
// not logged in that registered first is closed for it, after the
// registry's lock. Otherwise the session is left untouched.
SessionAdmission RegisterConnectedClientSession(ClientSession *session);
// Every registered session, closing ones included, each pinned while the
// callback runs after the registry's lock: the callback may log, send and
// close, and must not unregister a session it is given, which would wait
// for its own pin.
void ForEachRegisteredSession(const std::function<void(ClientSession *)> &callback);
// Stops and frees the pollers of the sessions; none may be registered.
void DestroyClientSessionPollers();
