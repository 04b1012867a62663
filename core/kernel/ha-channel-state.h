// The peer channel's process-wide state, shared by its public functions
// (ha-channel.cpp), its listener, dialer and sender threads
// (ha-channel-threads.cpp) and the rule that gives waiting connections
// their places (ha-channel-pending.cpp).
//
// Thread-safety: the slots, the pending list and the peer's resolved
// addresses are guarded by the channel mutex; a session is destroyed only
// after it has left them and the mutex is released, since its destruction
// waits for its reader thread, which may be waiting for the mutex itself.
// The settings are written before the threads start.
#pragma once

#include "ha-peer-session.h"

#include <ovmutex.h>

#include <atomic>
#include <memory>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// Connections that have not proven the secret yet (TLS handshake included)
// wait here, apart from the inbound slot, each on a thread of its own, and
// leave after at most 10 seconds. The addresses "PeerAddress" names have
// places of their own, so that connections from anywhere else never keep
// the real peer out; the others share theirs, a few per address, so that
// without a known peer one sender cannot take them all.
static const size_t HA_CHANNEL_MAX_PENDING = 4;              // shared by every other address
static const size_t HA_CHANNEL_MAX_PENDING_PER_ADDRESS = 2;  // of those, from one address
static const size_t HA_CHANNEL_MAX_PENDING_FROM_PEER = 2;    // kept for the peer's addresses

typedef std::shared_ptr<HAPeerSession> HAPeerSessionRef;

struct HAChannelState
{
   Mutex lock;
   HAPeerSessionRef inbound;
   HAPeerSessionRef outbound;
   std::vector<HAPeerSessionRef> pending;
   std::vector<InetAddress> peerSources; // what "PeerAddress" resolves to, one per family

   wchar_t peerAddress[256] = L"";
   uint16_t listenerPort = 0;
   uint16_t peerPort = 0;
   bool feedEnabled = false;
   std::atomic<uint16_t> boundListenerPort{0};

   std::atomic<bool> stopping{false};
   Condition wakeup{true}; // set by the stop
};

HAChannelState &HAChannelGetState();

void HAChannelListenerThread();
void HAChannelDialerThread();
void HAChannelSenderThread();

// Resolves "PeerAddress" (the dialer thread); false when it found nothing,
// and the addresses found before stay.
bool HAChannelResolvePeerSources();
// Under the channel mutex: why a connection from that address may not wait
// for authentication now, or an empty text when it has a place.
String HAChannelRefusePending(const InetAddress &source);

// A context for TLS 1.2 or later without compression: the server's own
// (certificate, key and trust store through the set-up the server gave) or a
// client's that checks nothing, the AUTH exchange authenticating the peer.
// Null on failure.
SSL_CTX *HAChannelCreateTlsContext(bool server);

// The port the listener bound (0 until it has), for a listener port of 0.
uint16_t HAChannelGetBoundListenerPort();
