// The server identifier and the database lock. One database serves one
// running server (or one cluster); the lock is a set of configuration
// variables naming the holder, taken with a two-phase handshake so that two
// servers starting together cannot both win, and removed when a crashed
// holder on this host, or on a configured peer host, left it behind.
//
// Thread-safety: InitServerId and AcquireDatabaseLock run once on the
// start-up thread before other threads use the database; UnlockDatabase at
// shutdown or after a failed start-up.
#pragma once

#include <cstdint>

extern uint64_t g_serverId;

// Reads the "ServerID" metadata variable, creating it when missing. False,
// with the reason logged, stops the start-up.
bool InitServerId();
// True when the lock is held (AF_DB_LOCKED set); false, with one error line
// logged, when another holder keeps it.
bool AcquireDatabaseLock();
// Nothing in cluster mode: the cluster's lock outlives its nodes.
void UnlockDatabase();
