// The peer channel's process-wide state, shared by its public functions
// (ha-channel.cpp) and its listener, dialer and sender threads
// (ha-channel-threads.cpp).
//
// Thread-safety: the slots and the pending list are guarded by the channel
// mutex; a session is destroyed only after it has left them and the mutex is
// released, since its destruction waits for its reader thread, which may be
// waiting for the mutex itself. The settings are written before the threads
// start.
#pragma once

#include "ha-peer-session.h"

#include <ovmutex.h>

#include <atomic>
#include <memory>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

// Connections that have not proven the secret yet (TLS handshake included)
// wait here, apart from the inbound slot, so that they never keep the real
// peer out; each leaves after at most 10 seconds.
static const size_t HA_CHANNEL_MAX_PENDING = 4;

typedef std::shared_ptr<HAPeerSession> HAPeerSessionRef;

struct HAChannelState
{
   Mutex lock;
   HAPeerSessionRef inbound;
   HAPeerSessionRef outbound;
   std::vector<HAPeerSessionRef> pending;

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

// A context for TLS 1.2 or later without compression: the server's own
// (certificate, key and trust store through the set-up the server gave) or a
// client's that checks nothing, the AUTH exchange authenticating the peer.
// Null on failure.
SSL_CTX *HAChannelCreateTlsContext(bool server);

// The port the listener bound (0 until it has), for a listener port of 0.
uint16_t HAChannelGetBoundListenerPort();
