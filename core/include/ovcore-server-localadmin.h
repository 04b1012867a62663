// The local administration interface: operators on the server host connect
// to 127.0.0.1, port 21784, with the administration tool to run console
// commands and scripts, to ask whether the server is up, and during start-up
// to hand over a database password that the configuration leaves to be typed
// in ("?").
//
// Thread-safety: the listener is its own thread and each connection gets a
// thread of its own; the password hand-over may be called from any thread.
#pragma once

#include <cstdint>

// Body of the detached listener thread ("LocalAdminLsnr"); returns at
// shutdown, or at once when the port cannot be opened.
void LocalAdminListenerThread();

// Called by the start-up when the configured database password is "?":
// blocks until an operator has handed over a password that opens the
// database, which then stands in g_szDbPassword. Only while this waits is a
// password accepted, and only once, so a running server's password can
// never be replaced from outside. False when SIGTERM or SIGINT (blocked on
// the calling thread) came first: the server is to stop.
bool WaitForDatabasePassword();

// The hand-over side: the password in its stored (possibly encrypted) form.
// RCC_SUCCESS when the start-up waited for it and the database opens with
// it; RCC_ACCESS_DENIED otherwise, and the wait goes on.
uint32_t SupplyDatabasePassword(const wchar_t *storedPassword);
