// What the stream and the datagram listeners share: a socket bound to one
// address of a listen address, so both families can hold the same port.
#pragma once

#include "ovinetaddr.h"
#include "ovsocket.h"

// A socket of the type bound to the address and port (0: any); the port it
// got goes to *boundPort. INVALID_SOCKET, with a log line naming the
// listener, when it cannot bind.
SOCKET BindListenerSocket(const InetAddress &address, uint16_t port, int type, const wchar_t *name, uint16_t *boundPort);
// The addresses to bind for a listen address: every address of the allowed
// families when none is given, else the address itself when its family is allowed.
InetAddress ListenerBindAddress(const InetAddress &listenAddress, int family, bool allowed);
