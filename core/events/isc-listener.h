// The inter-server listener: other servers connect, ask for a service by
// number and then send it requests. Peers are accepted only from the
// addresses of "ISC.AllowedPeers" (comma-separated; empty: nobody), since a
// connected peer can post events that rules turn into alarms and actions.
//
// Thread-safety: the listener and every session run on threads of their own
// and share nothing but the object indexes and the event queue.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

class OVCPMessage;

#define ISC_DEBUG_TAG L"isc"

// Binds the listener socket (port 0: any free port, stored in boundPort) and
// starts the accept thread, which ends when the server shuts down. False,
// with the reason logged, when the socket cannot be made or bound.
bool StartISCListenerOnPort(uint16_t port, uint16_t *boundPort);

// Replaces the listener's pause after a failed accept (null: the real
// sleep), so a test can run through a thousand failures.
void SetISCAcceptErrorPause(void (*pause)(uint32_t ms));

// Whether the peer address is one of "ISC.AllowedPeers".
bool IsAllowedISCPeer(const InetAddress &peer);

// The event forwarding service's request handler: fills the reply's
// VID_RCC. True would end the session; it never does.
bool ProcessEventForwardingRequest(uint16_t code, const OVCPMessage &request, OVCPMessage *reply, const InetAddress &peer);
