// One TLS connection of the cluster peer channel. Each side sends HELLO with
// a fresh nonce and answers the peer's HELLO with a code keyed by the cluster
// secret over both nonces and keying material exported from this very TLS
// session; only a session whose peer's code verifies carries anything else.
// An inbound session runs its TLS handshake on its own reader thread, so a
// connection that never completes it holds up neither the listener nor the
// inbound slot, and is closed 10 seconds after it was accepted.
//
// Ownership: the session owns its socket, TLS context and TLS session; the
// destructor closes the connection, waits for the reader thread and frees
// them. It must not run on the session's own reader thread.
//
// Thread-safety: the flags are atomic; every read, write and export on the
// TLS session is made under the TLS lock, one whole message is written at a
// time under the write lock. Lock order: channel mutex, write lock, TLS lock.
#pragma once

#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovsocket.h>
#include <ovthread.h>

#include <atomic>
#include <cstdint>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
class OVCPMessage;

#define HA_CHANNEL_DEBUG_TAG L"ha.channel"

static const int HA_CHANNEL_PROTOCOL_VERSION = 2;
static const uint32_t HA_CHANNEL_HANDSHAKE_TIMEOUT_MS = 10000;
static const int64_t HA_CHANNEL_AUTH_TIMEOUT = 10;     // seconds from the session's creation
static const int64_t HA_CHANNEL_IDLE_TIMEOUT = 31;     // seconds without a received message
static const uint32_t HA_CHANNEL_READ_WAIT_MS = 5000;  // between the session's checks of both limits
static const size_t HA_CHANNEL_NONCE_SIZE = 32;
static const size_t HA_CHANNEL_SECRET_SIZE = 32;

enum class HAPeerDirection
{
   OUTBOUND, // this node dialed
   INBOUND   // this node accepted
};

class HAPeerSession
{
 public:
   // Takes socket, context and session; the session is attached to the
   // socket in connect or accept state.
   HAPeerSession(SOCKET socket, SSL_CTX *context, SSL *ssl, HAPeerDirection direction, const InetAddress &peer);
   ~HAPeerSession();
   HAPeerSession(const HAPeerSession &) = delete;
   HAPeerSession &operator=(const HAPeerSession &) = delete;

   // Starts the reader thread, which first runs the TLS handshake when
   // handshakeFirst is set, then sends HELLO and reads. False when the
   // thread cannot start; the session is then closed.
   bool start(bool handshakeFirst);
   // False when the session is closed or the message could not be written
   // whole; the session is then closed.
   bool sendMessage(const OVCPMessage &message);
   // Once: flags set, socket shut down both ways, so the reader leaves.
   void close();

   // By the channel only, when it admits the session as its peer.
   void markAuthenticated() { m_authenticated = true; }
   bool isAuthenticated() const { return m_authenticated; }
   bool isClosed() const { return m_closed; }
   HAPeerDirection getDirection() const { return m_direction; }
   const wchar_t *getDirectionText() const { return (m_direction == HAPeerDirection::OUTBOUND) ? L"outbound" : L"inbound"; }
   const wchar_t *getPeerName() const { return m_peerName; }
   const wchar_t *getPeerAddress() const { return m_peerAddress; }
   // The address the connection came from or went to.
   const InetAddress &getRemoteAddress() const { return m_peer; }

 private:
   void readerThread(bool handshakeFirst);
   bool handshake();
   void readMessages();
   uint32_t readWait() const;
   void dispatch(const OVCPMessage &message);
   void processHello(const OVCPMessage &message);
   void processAuth(const OVCPMessage &message);
   bool sendHello();
   // The code the side of the given direction signs for this session, with
   // the receiving and the signing side's nonces; false when the keying
   // material cannot be exported.
   bool computeCode(HAPeerDirection signer, const uint8_t *receiverNonce, const uint8_t *signerNonce, uint8_t *code);
   bool writeWhole(const uint8_t *data, size_t size);

   SOCKET m_socket;
   SSL_CTX *m_context;
   SSL *m_ssl;
   HAPeerDirection m_direction;
   InetAddress m_peer;
   Mutex m_tlsLock;
   Mutex m_writeLock;
   std::atomic<bool> m_authenticated{false};
   std::atomic<bool> m_closed{false};
   std::atomic<bool> m_handshakeDone{false};
   uint8_t m_ownNonce[HA_CHANNEL_NONCE_SIZE];
   uint8_t m_peerNonce[HA_CHANNEL_NONCE_SIZE];
   bool m_helloReceived = false;
   wchar_t m_peerName[64] = L"";
   wchar_t m_peerAddress[256] = L"";
   int64_t m_creationTime;
   std::atomic<int64_t> m_lastReceiveTime;
   THREAD m_readerThread = INVALID_THREAD_HANDLE;
};

// What a message of the authenticated peer does: heartbeats and applier
// status report the peer's readiness and watermark, journal updates wake
// the applier, a demotion hastens the lease poll and value batches go to
// the data feed; other codes are logged and dropped.
void DispatchAuthenticatedPeerMessage(const OVCPMessage &message);

// What the channel offers its sessions (ha-channel.cpp).

// Seconds since 1970 as the sessions' limits count them; tests move it on.
int64_t HAChannelNow();
void HAChannelAdvanceClock(int64_t seconds);
// A session's peer proved the secret. False when the session must close
// instead: an inbound session finds the slot held by an authenticated one,
// or the channel is stopping. On true the session is the channel's peer.
bool HAChannelAdmitAuthenticatedSession(HAPeerSession *session);
void HAChannelSetPeerReady(bool ready);
void HAChannelSetPeerWatermark(int64_t watermark);
void HAChannelRaisePeerJournalHead(int64_t head);

// The cluster secret (ha-channel-secret.cpp): read from the database, made
// there by the first node that finds none. Never logged or sent.
bool HALoadClusterSecret();
// The keyed code over data; false before a secret was loaded.
bool HAChannelSignWithSecret(const uint8_t *data, size_t size, uint8_t *code);
