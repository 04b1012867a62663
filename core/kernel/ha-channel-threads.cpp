// The peer channel's threads: the listener, which only accepts and hands
// each connection that finds a place to a pending session of its own; the
// dialer, which keeps the peer's addresses looked up and, on a standby
// node, one outbound session to the configured peer; and the sender, which
// drains the data feed and announces the journal head or a heartbeat.
#include "ha-channel-internal.h"
#include "ha-channel-state.h"
#include "ha-lease.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlistener.h>
#include <ovlog.h>
#include <ovtime.h>
#include <ovtls-handshake.h>

#include <openssl/ssl.h>

#include <atomic>

static const uint32_t DIAL_INTERVAL_MS = 5000;
static const uint32_t CONNECT_TIMEOUT_MS = 5000;
static const uint32_t SENDER_INTERVAL_MS = 1000;
static const int HEARTBEAT_COUNTDOWN = 5;
static const int64_t PEER_LOOKUP_INTERVAL_MS = 60000;

static std::atomic<bool (*)(SSL_CTX *)> s_serverTlsSetup{nullptr};

void HAChannelSetServerTlsSetup(bool (*setup)(SSL_CTX *context))
{
   s_serverTlsSetup = setup;
}

SSL_CTX *HAChannelCreateTlsContext(bool server)
{
   SSL_CTX *context = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
   if (context == nullptr)
      return nullptr;
   SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION);
   bool ready = (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1);
   if (server)
   {
      bool (*setup)(SSL_CTX *) = s_serverTlsSetup;
      ready = ready && (setup != nullptr) && setup(context);
   }
   else
   {
      SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
   }
   if (!ready)
   {
      SSL_CTX_free(context);
      return nullptr;
   }
   return context;
}

static bool IsStandbyNode()
{
   HALeaseManager *manager = HAGetLeaseManager();
   return (manager != nullptr) && (manager->getState() == HALeaseState::STANDBY);
}

namespace
{
class HAChannelListener : public StreamSocketListener
{
 public:
   explicit HAChannelListener(uint16_t port) : StreamSocketListener(port, true, true)
   {
      setName(L"HAChannel");
      setListenAddress(g_szListenAddress);
   }

 protected:
   bool isStopRequested() override { return HAChannelGetState().stopping; }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override
   {
      if (!admit(s, peer))
         closesocket(s);
      return ConnectionHookResult::KeepListening;
   }

 private:
   bool admit(SOCKET s, const InetAddress &peer);
};
} // namespace

// The handshake and the authentication run on the session's own thread; the
// listener only counts and starts. Closed pending sessions are reaped here.
bool HAChannelListener::admit(SOCKET s, const InetAddress &peer)
{
   String peerText = peer.toString();
   ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Inbound peer channel connection from %ls", peerText.cstr());
   HAChannelState &channel = HAChannelGetState();
   std::vector<HAPeerSessionRef> finished; // destroyed after the guard is released
   LockGuard guard(channel.lock);
   auto closed = std::stable_partition(channel.pending.begin(), channel.pending.end(), [](const HAPeerSessionRef &session) { return !session->isClosed(); });
   finished.assign(std::make_move_iterator(closed), std::make_move_iterator(channel.pending.end()));
   channel.pending.erase(closed, channel.pending.end());
   String refusal = HAChannelRefusePending(peer);
   if (!refusal.isEmpty())
   {
      ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Rejecting inbound peer channel connection from %ls (%ls)", peerText.cstr(), refusal.cstr());
      return false;
   }
   SSL_CTX *context = HAChannelCreateTlsContext(true);
   SSL *ssl = (context != nullptr) ? SSL_new(context) : nullptr;
   if (ssl == nullptr)
   {
      ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Cannot set up TLS for peer channel connection from %ls", peerText.cstr());
      SSL_CTX_free(context);
      return false;
   }
   SSL_set_accept_state(ssl);
   SSL_set_fd(ssl, s);
   // From here the session owns the socket.
   auto session = std::make_shared<HAPeerSession>(s, context, ssl, HAPeerDirection::INBOUND, peer);
   if (session->start(true))
      channel.pending.push_back(std::move(session));
   else
      finished.push_back(std::move(session));
   return true;
}

void HAChannelListenerThread()
{
   ThreadSetName("HAChListener");
   HAChannelState &channel = HAChannelGetState();
   HAChannelListener listener(channel.listenerPort);
   if (!listener.initialize())
   {
      ovlog_write_tag(OVLOG_ERROR, HA_CHANNEL_DEBUG_TAG, L"Cannot initialize peer channel listener on port %u",
                      static_cast<unsigned>(channel.listenerPort));
      return;
   }
   channel.boundListenerPort = listener.getBoundPort();
   ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 2, L"Peer channel listener started on port %u", static_cast<unsigned>(listener.getBoundPort()));
   listener.mainLoop();
   listener.shutdown();
}

// Loopback counts: both nodes may share one host.
static bool IsDialablePeerAddress(const InetAddress &address)
{
   if (!address.isValid() || address.isAnyLocal() || address.isLinkLocal() || address.isMulticast())
      return false;
   if (address.getFamily() == AF_INET)
      return address.getAddressV4() < 0xE0000000;
   return true;
}

static void CloseOutboundSession()
{
   HAChannelState &channel = HAChannelGetState();
   LockGuard guard(channel.lock);
   if (channel.outbound != nullptr)
      channel.outbound->close();
}

static bool HasOpenOutboundSession()
{
   HAChannelState &channel = HAChannelGetState();
   LockGuard guard(channel.lock);
   return (channel.outbound != nullptr) && !channel.outbound->isClosed();
}

// Without a peer port of its own the peer listens on the same port as this
// node, which is the one the listener got when the system chose it; 0 until
// the listener is up.
static uint16_t PeerPort(const HAChannelState &channel)
{
   return (channel.peerPort != 0) ? channel.peerPort : channel.boundListenerPort.load();
}

static void Dial()
{
   HAChannelState &channel = HAChannelGetState();
   uint16_t port = PeerPort(channel);
   InetAddress address = InetAddress::resolveHostName(channel.peerAddress);
   if ((port == 0) || !IsDialablePeerAddress(address))
      return;
   SOCKET s = ConnectToHost(address, port, CONNECT_TIMEOUT_MS);
   if (s == INVALID_SOCKET)
   {
      ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 6, L"Cannot connect to peer %ls:%u", channel.peerAddress, static_cast<unsigned>(port));
      return;
   }
   SSL_CTX *context = HAChannelCreateTlsContext(false);
   SSL *ssl = (context != nullptr) ? SSL_new(context) : nullptr;
   if (ssl == nullptr)
   {
      SSL_CTX_free(context);
      closesocket(s);
      return;
   }
   SSL_set_connect_state(ssl);
   SSL_set_fd(ssl, s);
   if (PerformTLSHandshake(ssl, s, HA_CHANNEL_HANDSHAKE_TIMEOUT_MS, HA_CHANNEL_DEBUG_TAG, 6, L"Outbound peer channel connection", nullptr, 0) != 0)
   {
      SSL_free(ssl);
      SSL_CTX_free(context);
      closesocket(s);
      return;
   }
   auto session = std::make_shared<HAPeerSession>(s, context, ssl, HAPeerDirection::OUTBOUND, address);
   HAPeerSessionRef replaced; // destroyed after the guard is released
   LockGuard guard(channel.lock);
   replaced = std::move(channel.outbound);
   channel.outbound = session;
   session->start(false);
   ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 3, L"Outbound peer channel connection to %ls:%u established", channel.peerAddress,
                   static_cast<unsigned>(port));
}

void HAChannelDialerThread()
{
   ThreadSetName("HAChDialer");
   HAChannelState &channel = HAChannelGetState();
   int64_t nextPeerLookup = 0;
   while (!channel.stopping)
   {
      if (!IsStandbyNode())
         CloseOutboundSession();
      else if (!HasOpenOutboundSession())
         Dial();
      // The peer's places follow its name, on the active node too; a lookup
      // that found nothing is tried again at the next pass. Last, so that a
      // slow resolver never delays the close above.
      if (GetMonotonicClockTime() >= nextPeerLookup)
         nextPeerLookup = GetMonotonicClockTime() + (HAChannelResolvePeerSources() ? PEER_LOOKUP_INTERVAL_MS : 0);
      channel.wakeup.wait(DIAL_INTERVAL_MS);
   }
}

static bool IsFeedActive(bool connected)
{
   HALeaseManager *manager = HAGetLeaseManager();
   return (manager != nullptr) && HAChannelGetState().feedEnabled && connected &&
          (manager->getState() == HALeaseState::ACTIVE);
}

void HAChannelSenderThread()
{
   ThreadSetName("HAChSender");
   HAChannelState &channel = HAChannelGetState();
   int64_t announcedHead = 0;
   int countdown = HEARTBEAT_COUNTDOWN;
   while (!channel.wakeup.wait(SENDER_INTERVAL_MS) && !channel.stopping)
   {
      bool connected = HAChannelIsPeerConnected();
      HADataFeedSenderPass(IsFeedActive(connected), connected);
      int64_t head = HAJournalGetHead();
      if (head > announcedHead)
      {
         OVCPMessage update(CMD_HA_JOURNAL_UPDATE, 0, 5);
         update.setField(VID_SEQUENCE_NUMBER, head);
         HAChannelSendToPeer(update);
         announcedHead = head;
         countdown = HEARTBEAT_COUNTDOWN;
      }
      else if (countdown > 1)
      {
         countdown--;
      }
      else
      {
         OVCPMessage heartbeat(CMD_HA_HEARTBEAT, 0, 5);
         heartbeat.setField(VID_FLAGS, static_cast<uint32_t>(HAIsWarmStateInconsistent() ? 1 : 0));
         HAChannelSendToPeer(heartbeat);
         countdown = HEARTBEAT_COUNTDOWN;
      }
   }
}
