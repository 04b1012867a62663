// The local administration interface on the loopback address. Until it is
// built the listener ends at once, so no operator can connect (and a
// database password of "?" cannot be supplied).
//
// Thread-safety: the listener is its own thread.
#pragma once

// Body of the detached listener thread.
void LocalAdminListenerThread();
