// The cluster peer channel of this process against a peer made by hand: a
// TLS client on 127.0.0.1 that speaks the channel's messages and computes the
// authentication code as a node does, on a database made by the creation
// script; other senders come from 127.0.0.2 and up. Silent, half-handshaken
// and misbehaving connections, the places kept for the configured peer, the
// secret read again after a failure, and the 10 s and 31 s limits on the
// channel's own clock.
#include "compressed-frames.h"
#include "core-db-environment.h"
#include "wait-until.h"
#include "log-capture.h"
#include "loopback-socket.h"
#include "peak-memory.h"

#include "../ha-channel-internal.h"
#include "../ha-channel-state.h"
#include "../ha-lease.h"

#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-ha.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-tls-receiver.h>
#include <ovcp.h>
#include <ovrandom.h>
#include <ovsignature.h>
#include <ovsocket.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovtls-keying.h>

#include <openssl/ssl.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::array<uint8_t, 32> Bytes32;

const uint64_t TEST_SERVER_ID = 0x0123456789ABCDEFULL;
const char LABEL[] = "EXPORTER-orvane-ha-channel";
const uint8_t DIALED = 0x44;
const uint8_t ACCEPTED = 0x41;

// As the server's process start-up does: a write to a peer that has gone is
// an error, not the end of the process.
const bool s_brokenPipesIgnored = (signal(SIGPIPE, SIG_IGN) != SIG_ERR);

std::string CertificateFolder()
{
   const char *folder = getenv("ORVANE_TEST_TUNNEL_CERTS");
   return (folder != nullptr) ? folder : "";
}

bool InstallTestCertificate(SSL_CTX *context)
{
   std::string folder = CertificateFolder();
   return (SSL_CTX_use_certificate_chain_file(context, (folder + "/server.crt").c_str()) == 1) &&
          (SSL_CTX_use_PrivateKey_file(context, (folder + "/server.key").c_str(), SSL_FILETYPE_PEM) == 1);
}

Bytes32 StoredSecret()
{
   Bytes32 secret{};
   std::wstring text = QueryValue(L"SELECT var_value FROM metadata WHERE var_name='HAClusterSecret'");
   StrToBinW(text.c_str(), secret.data(), secret.size());
   return secret;
}

Bytes32 Code(const Bytes32 &material, uint8_t signer, const Bytes32 &receiverNonce, const Bytes32 &signerNonce, const Bytes32 &key)
{
   std::vector<uint8_t> data;
   data.push_back(signer);
   data.insert(data.end(), material.begin(), material.end());
   data.insert(data.end(), receiverNonce.begin(), receiverNonce.end());
   data.insert(data.end(), signerNonce.begin(), signerNonce.end());
   Bytes32 code;
   SignMessage(data.data(), data.size(), key.data(), key.size(), code.data());
   return code;
}

// A connection to the node's port on 127.0.0.1 from another loopback
// address, so that the node sees a sender other than its peer.
SOCKET ConnectFrom(const char *source, uint16_t port)
{
   SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
   SockAddrBuffer local, remote;
   if (bind(s, InetAddress::parse(source).fillSockAddr(&local), sizeof(local.sa4)) != 0 ||
       connect(s, InetAddress::LOOPBACK.fillSockAddr(&remote, port), sizeof(remote.sa4)) != 0)
   {
      closesocket(s);
      return INVALID_SOCKET;
   }
   return s;
}

// The other node as the channel meets it: it dials (or is dialed), shakes
// hands and then sends what the test tells it to.
class HandMadePeer
{
 public:
   explicit HandMadePeer(uint16_t port, const char *source = "127.0.0.1") : m_signer(DIALED), m_nodeSigner(ACCEPTED)
   {
      m_socket = ConnectFrom(source, port);
      if (m_socket == INVALID_SOCKET)
         return;
      m_context = SSL_CTX_new(TLS_client_method());
      setUp(SSL_connect);
   }
   // Accepts the node's connection on a listening socket.
   explicit HandMadePeer(SOCKET listener) : m_signer(ACCEPTED), m_nodeSigner(DIALED)
   {
      if (!SocketCanRead(listener, 15000))
         return;
      m_socket = accept(listener, nullptr, nullptr);
      m_context = SSL_CTX_new(TLS_server_method());
      if (InstallTestCertificate(m_context))
         setUp(SSL_accept);
   }
   ~HandMadePeer()
   {
      m_receiver.reset();
      if (m_ssl != nullptr)
         SSL_free(m_ssl);
      SSL_CTX_free(m_context);
      if (m_socket != INVALID_SOCKET)
         closesocket(m_socket);
   }
   bool connected() const { return m_receiver != nullptr; }

   bool send(const OVCPMessage &message)
   {
      OVCP_MESSAGE *raw = message.serialize(false);
      bool sent = sendFrame(raw);
      MemFree(raw);
      return sent;
   }

   // A frame as it was built (compressed, say).
   bool sendFrame(const OVCP_MESSAGE *raw)
   {
      size_t size = ntohl(raw->size);
      bool sent = false;
      for (int attempt = 0; attempt < 100; attempt++)
      {
         LockGuard guard(m_lock);
         int written = SSL_write(m_ssl, raw, static_cast<int>(size));
         if (written == static_cast<int>(size))
         {
            sent = true;
            break;
         }
         if (SSL_get_error(m_ssl, written) != SSL_ERROR_WANT_WRITE)
            break;
         SocketCanWrite(m_socket, 100);
      }
      return sent;
   }

   // The next message of that code, others skipped; null when none came.
   std::unique_ptr<OVCPMessage> receive(uint16_t code, uint32_t timeoutMs = 10000)
   {
      int64_t end = GetMonotonicClockTime() + timeoutMs;
      while (GetMonotonicClockTime() < end)
      {
         MessageReceiverResult result;
         std::unique_ptr<OVCPMessage> message(m_receiver->readMessage(200, &result));
         if (message != nullptr && message->getCode() == code)
            return message;
         if (message == nullptr && result != MSGRECV_TIMEOUT)
            return nullptr;
      }
      return nullptr;
   }

   // The node ended the connection; messages before the end are skipped.
   bool waitClosed(uint32_t timeoutMs = 15000)
   {
      int64_t end = GetMonotonicClockTime() + timeoutMs;
      while (GetMonotonicClockTime() < end)
      {
         MessageReceiverResult result;
         std::unique_ptr<OVCPMessage> message(m_receiver->readMessage(200, &result));
         if (message == nullptr && result != MSGRECV_TIMEOUT)
            return true;
      }
      return false;
   }

   Bytes32 keyingMaterial()
   {
      Bytes32 material{};
      ExportTLSKeyingMaterial(m_ssl, &m_lock, LABEL, material.data(), material.size());
      return material;
   }

   OVCPMessage hello(size_t challengeSize = 32, bool withVersion = true) const
   {
      OVCPMessage message(CMD_HA_HELLO, 0, 5);
      if (withVersion)
         message.setField(VID_PROTOCOL_VERSION, static_cast<int16_t>(2));
      message.setField(VID_GUID, guid);
      message.setField(VID_SERVER_ID, static_cast<int64_t>(TEST_SERVER_ID));
      message.setField(VID_CHALLENGE, nonce.data(), challengeSize);
      message.setField(VID_HOSTNAME, L"peer-node");
      message.setField(VID_PRIMARY_NAME, L"peer.example");
      return message;
   }

   // Reads the node's HELLO, sends this peer's, and checks the node's AUTH.
   bool exchangeHellos(const Bytes32 &key)
   {
      std::unique_ptr<OVCPMessage> nodeHello = receive(CMD_HA_HELLO);
      if (nodeHello == nullptr || !send(hello()))
         return false;
      nodeHello->getFieldAsBinary(VID_CHALLENGE, nodeNonce.data(), nodeNonce.size());
      std::unique_ptr<OVCPMessage> nodeAuth = receive(CMD_HA_AUTH);
      if (nodeAuth == nullptr)
         return false;
      Bytes32 received{};
      nodeAuth->getFieldAsBinary(VID_SIGNATURE, received.data(), received.size());
      return received == Code(keyingMaterial(), m_nodeSigner, nonce, nodeNonce, key);
   }

   OVCPMessage auth(const Bytes32 &code, size_t size = 32) const
   {
      OVCPMessage message(CMD_HA_AUTH, 0, 5);
      message.setField(VID_SIGNATURE, code.data(), size);
      return message;
   }

   Bytes32 ownCode(const Bytes32 &key) { return Code(keyingMaterial(), m_signer, nodeNonce, nonce, key); }

   bool authenticate(const Bytes32 &key) { return connected() && exchangeHellos(key) && send(auth(ownCode(key))); }

   // A peer that stalls: its receive buffer shrinks to a few pages, so the
   // node's writes soon find the connection full.
   void stopReading()
   {
      int size = 4096;
      setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
   }

   Bytes32 nonce{};
   Bytes32 nodeNonce{};
   uuid guid;

 private:
   void setUp(int (*handshake)(SSL *))
   {
      m_ssl = SSL_new(m_context);
      SSL_set_fd(m_ssl, m_socket);
      if (handshake(m_ssl) != 1)
         return;
      SetSocketNonBlocking(m_socket);
      m_receiver = std::make_unique<TlsMessageReceiver>(m_socket, m_ssl, &m_lock, 8192, 4194304);
      GenerateRandomBytes(nonce.data(), nonce.size());
      guid = uuid::generate();
   }

   uint8_t m_signer;
   uint8_t m_nodeSigner;
   SOCKET m_socket = INVALID_SOCKET;
   SSL_CTX *m_context = nullptr;
   SSL *m_ssl = nullptr;
   Mutex m_lock;
   std::unique_ptr<TlsMessageReceiver> m_receiver;
};

OVCPMessage Heartbeat(uint32_t flags)
{
   OVCPMessage message(CMD_HA_HEARTBEAT, 0, 5);
   message.setField(VID_FLAGS, flags);
   return message;
}

OVCPMessage WithSequence(uint16_t code, int64_t sequence)
{
   OVCPMessage message(code, 0, 5);
   message.setField(VID_SEQUENCE_NUMBER, sequence);
   message.setField(VID_FLAGS, static_cast<uint32_t>(0));
   return message;
}

class HAChannelTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      g_serverId = TEST_SERVER_ID;
      s_manager = new HALeaseManager(uuid::generate(), L"this-node", [] { return static_cast<db_handle_t *>(nullptr); }, HALeaseTiming{1, 3, 1});
      HASetLeaseManager(s_manager);
      HAChannelSetServerTlsSetup(InstallTestCertificate);
      HAChannelConfigure(L"", 0, 0, false);
      s_started = HAChannelStart() && WaitUntil([] { return HAChannelGetBoundListenerPort() != 0; }, 15000);
   }
   static void TearDownTestSuite()
   {
      HAChannelStop();
      HASetLeaseManager(nullptr);
      delete s_manager;
   }
   void SetUp() override
   {
      ASSERT_TRUE(s_started);
      ASSERT_FALSE(CertificateFolder().empty()) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
      // The previous test's peer is gone once the node has noticed.
      ASSERT_TRUE(WaitUntil([] { return !HAChannelIsPeerConnected(); }, 15000));
   }
   static uint16_t port() { return HAChannelGetBoundListenerPort(); }

   static HALeaseManager *s_manager;
   static bool s_started;
};
HALeaseManager *HAChannelTest::s_manager = nullptr;
bool HAChannelTest::s_started = false;
} // namespace

TEST_F(HAChannelTest, APeerThatProvesTheSecretBecomesThePeerAndItsReportsAreTaken)
{
   LogCapture log;
   HandMadePeer peer(port());
   ASSERT_TRUE(peer.connected());
   ASSERT_TRUE(peer.authenticate(StoredSecret()));
   ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
   EXPECT_TRUE(log.contains(L"Peer channel established (inbound)"));
   wchar_t name[64], address[256];
   ASSERT_TRUE(HAChannelGetPeerIdentity(name, 64, address, 256));
   EXPECT_STREQ(name, L"peer-node");
   EXPECT_STREQ(address, L"peer.example");
   EXPECT_FALSE(HAChannelIsPeerReady());

   ASSERT_TRUE(peer.send(Heartbeat(0)));
   EXPECT_TRUE(WaitUntil([] { return HAChannelIsPeerReady(); }, 15000));
   ASSERT_TRUE(peer.send(Heartbeat(1)));
   EXPECT_TRUE(WaitUntil([] { return !HAChannelIsPeerReady(); }, 15000));

   ASSERT_TRUE(peer.send(WithSequence(CMD_HA_APPLIER_STATUS, 77)));
   EXPECT_TRUE(WaitUntil([] { return HAChannelGetPeerWatermark() == 77 && HAChannelIsPeerReady(); }, 15000));

   // The announced head only grows.
   int64_t head = HAChannelGetPeerJournalHead();
   ASSERT_TRUE(peer.send(WithSequence(CMD_HA_JOURNAL_UPDATE, head + 500)));
   ASSERT_TRUE(WaitUntil([&] { return HAChannelGetPeerJournalHead() == head + 500; }, 15000));
   ASSERT_TRUE(peer.send(WithSequence(CMD_HA_JOURNAL_UPDATE, head + 10)));
   ASSERT_TRUE(peer.send(Heartbeat(0)));
   ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerReady(); }, 15000));
   EXPECT_EQ(HAChannelGetPeerJournalHead(), head + 500);

   // What the node sends reaches the peer: a demotion at once, a heartbeat
   // from the sender thread within its five seconds.
   HAChannelSendDemote();
   EXPECT_NE(peer.receive(CMD_HA_DEMOTE), nullptr);
   EXPECT_NE(peer.receive(CMD_HA_HEARTBEAT, 8000), nullptr);
}

// Each peer breaks the exchange in one way; the node closes the session with
// the reason and never counts it as its peer.
TEST_F(HAChannelTest, APeerThatBreaksTheExchangeIsRefused)
{
   struct Case
   {
      const char *name;
      std::function<bool(HandMadePeer &, const Bytes32 &key)> misbehave;
      const wchar_t *logged;
   };
   auto helloWith = [](HandMadePeer &peer, std::function<void(OVCPMessage &)> change) {
      OVCPMessage hello = peer.hello();
      change(hello);
      return peer.receive(CMD_HA_HELLO) != nullptr && peer.send(hello);
   };
   const Case cases[] = {
       {"heartbeat before AUTH", [](HandMadePeer &peer, const Bytes32 &) { return peer.send(Heartbeat(0)); },
        L"Peer channel closed: message 0x1003 received before authentication (inbound)"},
       {"HELLO without a version",
        [](HandMadePeer &peer, const Bytes32 &) { return peer.receive(CMD_HA_HELLO) != nullptr && peer.send(peer.hello(32, false)); },
        L"Peer channel rejected: channel protocol version mismatch (local 2, peer 1); both cluster nodes must run the same server version"},
       {"another cluster's server ID",
        [&](HandMadePeer &peer, const Bytes32 &) {
           return helloWith(peer, [](OVCPMessage &hello) { hello.setField(VID_SERVER_ID, static_cast<int64_t>(0x42)); });
        },
        L"Peer channel rejected: peer belongs to a different cluster (server ID 0000000000000042)"},
       {"this node's own GUID",
        [&](HandMadePeer &peer, const Bytes32 &) {
           return helloWith(peer, [](OVCPMessage &hello) { hello.setField(VID_GUID, HAGetLeaseManager()->getNodeGuid()); });
        },
        L"Peer channel rejected: connected to self (check PeerAddress configuration)"},
       {"a second HELLO",
        [](HandMadePeer &peer, const Bytes32 &) {
           return peer.receive(CMD_HA_HELLO) != nullptr && peer.send(peer.hello()) && peer.send(peer.hello());
        },
        L"Peer channel closed: duplicate HELLO (inbound)"},
       {"AUTH before HELLO", [](HandMadePeer &peer, const Bytes32 &key) { return peer.send(peer.auth(key)); },
        L"Peer channel closed: unexpected AUTH (inbound)"},
       {"a short challenge", [](HandMadePeer &peer, const Bytes32 &) { return peer.receive(CMD_HA_HELLO) != nullptr && peer.send(peer.hello(16)); },
        L"Peer channel closed: challenge of 16 bytes instead of 32 (inbound)"},
       {"a short signature",
        [](HandMadePeer &peer, const Bytes32 &key) { return peer.exchangeHellos(key) && peer.send(peer.auth(peer.ownCode(key), 16)); },
        L"Peer channel closed: signature of 16 bytes instead of 32 (inbound)"},
       {"a code for another TLS session",
        [&](HandMadePeer &peer, const Bytes32 &key) {
           HandMadePeer other(port());
           if (!peer.exchangeHellos(key) || !other.exchangeHellos(key))
              return false;
           // This session's nonces, the other session's keying material.
           return peer.send(peer.auth(Code(other.keyingMaterial(), DIALED, peer.nodeNonce, peer.nonce, key)));
        },
        L"Peer channel authentication failed; re-reading cluster secret"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      LogCapture log;
      HandMadePeer peer(port());
      ASSERT_TRUE(peer.connected());
      ASSERT_TRUE(c.misbehave(peer, StoredSecret()));
      EXPECT_TRUE(peer.waitClosed());
      EXPECT_TRUE(WaitUntil([&] { return log.contains(c.logged); }, 15000)) << log.dump();
      EXPECT_FALSE(HAChannelIsPeerConnected());
   }
}

// The other node stored its secret last: the first code fails, the node
// reads the secret again, and the next connection is taken.
TEST_F(HAChannelTest, AFailedAuthenticationReadsTheSecretAgain)
{
   LogCapture log;
   Bytes32 replaced;
   GenerateRandomBytes(replaced.data(), replaced.size());
   wchar_t text[65];
   BinToStrW(replaced.data(), replaced.size(), text);
   ExecuteSQL((std::wstring(L"UPDATE metadata SET var_value='") + text + L"' WHERE var_name='HAClusterSecret'").c_str());
   {
      HandMadePeer peer(port());
      ASSERT_TRUE(peer.connected());
      EXPECT_FALSE(peer.exchangeHellos(replaced)); // the node still signs with the old one
      ASSERT_TRUE(peer.send(peer.auth(peer.ownCode(replaced))));
      EXPECT_TRUE(peer.waitClosed());
   }
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"Peer channel authentication failed; re-reading cluster secret"); }, 15000));
   HandMadePeer peer(port());
   ASSERT_TRUE(peer.authenticate(replaced));
   EXPECT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
}

// Connections that never authenticate wait apart: neither a silent TCP
// connection, nor a TLS client that says nothing, nor one that stops after
// the node's HELLO keeps the peer out; on the channel's clock each goes
// after 10 seconds.
TEST_F(HAChannelTest, ConnectionsThatNeverAuthenticateDoNotKeepThePeerOut)
{
   LogCapture log;
   SOCKET silent = ConnectFrom("127.0.0.2", port());
   ASSERT_NE(silent, INVALID_SOCKET);
   std::string command = "exec openssl s_client -connect 127.0.0.1:" + std::to_string(port()) + " >/dev/null 2>&1";
   FILE *sClient = popen(command.c_str(), "w");
   ASSERT_NE(sClient, nullptr);
   HandMadePeer stalled(port(), "127.0.0.3");
   ASSERT_TRUE(stalled.connected());
   ASSERT_NE(stalled.receive(CMD_HA_HELLO), nullptr);
   ASSERT_TRUE(WaitUntil([&] { return log.count(L"Inbound peer channel connection from") >= 3; }, 15000));

   {
      HandMadePeer peer(port());
      ASSERT_TRUE(peer.authenticate(StoredSecret()));
      EXPECT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
   }

   HAChannelAdvanceClock(11);
   EXPECT_TRUE(stalled.waitClosed());
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"Peer channel closed: authentication not completed within 10 seconds (inbound)"); }, 15000));
   pclose(sClient);
   closesocket(silent);
}

// On the real clock: a connection that stops after the node's HELLO goes
// at the 10 s limit, not at the end of a read wait that began before it.
TEST_F(HAChannelTest, AnUnauthenticatedSessionIsClosedAtItsLimit)
{
   int64_t connected = GetMonotonicClockTime();
   HandMadePeer stalled(port());
   ASSERT_TRUE(stalled.connected());
   ASSERT_NE(stalled.receive(CMD_HA_HELLO), nullptr);
   EXPECT_TRUE(stalled.waitClosed(20000));
   EXPECT_LT(GetMonotonicClockTime() - connected, 13500);
}

namespace
{
typedef std::vector<std::unique_ptr<HandMadePeer>> IdlePeers;

// TLS connections that say nothing, one from each source; how many of them
// the node kept (a refused one never completes its handshake).
size_t OpenIdle(IdlePeers &idle, std::initializer_list<const char *> sources)
{
   size_t kept = 0;
   for (const char *source : sources)
   {
      idle.push_back(std::make_unique<HandMadePeer>(HAChannelGetBoundListenerPort(), source));
      kept += idle.back()->connected() ? 1 : 0;
   }
   return kept;
}

// The peer authenticates within five seconds, well within the ten an idle
// connection may wait; the node may not have seen every close of an
// earlier connection when the peer first comes.
bool PeerAuthenticatesPromptly(std::unique_ptr<HandMadePeer> &peer)
{
   return WaitUntil([&] {
      peer = std::make_unique<HandMadePeer>(HAChannelGetBoundListenerPort());
      return peer->authenticate(StoredSecret());
   }, 5000) && WaitUntil([] { return HAChannelIsPeerConnected(); }, 5000);
}

// The channel started again for one test with the given "PeerAddress",
// and as the suite has it afterwards.
class ChannelWithPeerAddress
{
 public:
   explicit ChannelWithPeerAddress(const wchar_t *peerAddress) { started = restart(peerAddress); }
   ~ChannelWithPeerAddress() { restart(L""); }
   bool started;

 private:
   static bool restart(const wchar_t *peerAddress)
   {
      HAChannelStop();
      HAChannelConfigure(peerAddress, 0, 0, false);
      return HAChannelStart() && WaitUntil([] { return HAChannelGetBoundListenerPort() != 0; }, 15000);
   }
};
} // namespace

// Each connection that awaits authentication holds a thread: one address
// holds at most two places, all of them four; a connection beyond either
// is closed at once, and once they have gone the peer is taken again.
TEST_F(HAChannelTest, PendingPlacesAreCappedPerAddressAndInAll)
{
   LogCapture log;
   IdlePeers idle;
   EXPECT_EQ(OpenIdle(idle, {"127.0.0.2", "127.0.0.2", "127.0.0.2"}), 2u);
   EXPECT_TRUE(log.contains(L"Rejecting inbound peer channel connection from 127.0.0.2 (2 connections from this address await authentication)"))
       << log.dump();
   EXPECT_EQ(OpenIdle(idle, {"127.0.0.3", "127.0.0.4", "127.0.0.5"}), 2u);
   EXPECT_TRUE(log.contains(L"Rejecting inbound peer channel connection from 127.0.0.5 (4 connections await authentication)")) << log.dump();
   idle.clear();
   std::unique_ptr<HandMadePeer> peer;
   EXPECT_TRUE(PeerAuthenticatesPromptly(peer));
}

// Idle TLS connections from six other addresses fill every place that is
// not the peer's and are refused beyond; the peer, configured by address or
// by name, still authenticates at once, and its own places are bounded too.
TEST_F(HAChannelTest, ThePeerHasPendingPlacesNoOtherAddressCanTake)
{
   for (const wchar_t *configured : {L"127.0.0.1", L"localhost"})
   {
      SCOPED_TRACE(std::string(configured, configured + wcslen(configured)));
      ChannelWithPeerAddress channel(configured);
      ASSERT_TRUE(channel.started);
      LogCapture log;
      IdlePeers idle;
      EXPECT_EQ(OpenIdle(idle, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"}), 4u);
      std::unique_ptr<HandMadePeer> peer;
      EXPECT_TRUE(PeerAuthenticatesPromptly(peer)) << log.dump();

      EXPECT_EQ(OpenIdle(idle, {"127.0.0.1", "127.0.0.1", "127.0.0.1"}), 2u);
      EXPECT_TRUE(log.contains(L"Rejecting inbound peer channel connection from 127.0.0.1 (2 connections from the peer's address await authentication)"))
          << log.dump();
   }
}

// While the peer's session is authenticated, a second one that proves the
// secret too is turned away; once the first is gone the next one is taken.
TEST_F(HAChannelTest, TheInboundSlotHoldsOneAuthenticatedPeer)
{
   LogCapture log;
   auto first = std::make_unique<HandMadePeer>(port());
   ASSERT_TRUE(first->authenticate(StoredSecret()));
   ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
   {
      HandMadePeer second(port());
      ASSERT_TRUE(second.authenticate(StoredSecret()));
      EXPECT_TRUE(second.waitClosed());
      EXPECT_TRUE(log.contains(L"Rejecting inbound peer channel connection (session already active)"));
   }
   ASSERT_TRUE(first->send(Heartbeat(0)));
   EXPECT_TRUE(WaitUntil([] { return HAChannelIsPeerReady(); }, 15000));
   first.reset();
   ASSERT_TRUE(WaitUntil([] { return !HAChannelIsPeerConnected(); }, 15000));
   HandMadePeer third(port());
   ASSERT_TRUE(third.authenticate(StoredSecret()));
   EXPECT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
}

// On the channel's clock: a peer that heartbeats stays past 31 seconds of
// session age; one silent for 31 seconds is dropped.
TEST_F(HAChannelTest, SilenceOf31SecondsClosesAndHeartbeatsKeepTheChannel)
{
   LogCapture log;
   HandMadePeer peer(port());
   ASSERT_TRUE(peer.authenticate(StoredSecret()));
   ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
   for (int round = 0; round < 2; round++)
   {
      HAChannelAdvanceClock(20);
      ASSERT_TRUE(peer.send(Heartbeat(0)));
      ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerReady(); }, 15000));
   }
   // Two of the node's heartbeats, five seconds apart, after the peer's
   // last message: the node's read wait has run out at least once since.
   peer.receive(0, 300); // what the node sent before
   ASSERT_NE(peer.receive(CMD_HA_HEARTBEAT, 8000), nullptr);
   ASSERT_NE(peer.receive(CMD_HA_HEARTBEAT, 8000), nullptr);
   EXPECT_TRUE(HAChannelIsPeerConnected());
   EXPECT_FALSE(log.contains(L"Peer channel timeout (inbound)"));

   HAChannelAdvanceClock(32);
   EXPECT_TRUE(peer.waitClosed());
   EXPECT_TRUE(WaitUntil([&] { return log.contains(L"Peer channel timeout (inbound)"); }, 15000));
   EXPECT_FALSE(HAChannelIsPeerConnected());
}

// A write that waited 10 s in vain leaves part of a message in the TLS
// layer, which takes nothing else until that part is written; the session
// can never carry a whole message again, so it is closed rather than kept
// as the peer.
TEST_F(HAChannelTest, AWriteThatStallsClosesTheSession)
{
   HandMadePeer peer(port());
   ASSERT_TRUE(peer.authenticate(StoredSecret()));
   ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
   peer.stopReading();
   // More than the loopback connection's buffers can hold.
   std::vector<uint8_t> bulk(16 * 1024 * 1024, 0x5A);
   OVCPMessage large(CMD_HA_DCI_VALUES, 0, 5);
   large.setField(VID_FILE_DATA, bulk.data(), bulk.size());
   HAChannelSendToPeer(large);
   EXPECT_FALSE(HAChannelIsPeerConnected());
}

// Neither node compresses on the channel, so a compressed frame ends its
// session uninflated, before authentication or after, and the peer still joins.
TEST_F(HAChannelTest, ACompressedFrameEndsTheSessionUninflated)
{
   // 256 MiB in some 256 KiB, within the channel's 4 MiB frames.
   std::vector<uint8_t> bomb = CompressedZerosFrame(CMD_HA_HEARTBEAT, 256 << 20, 256 << 20);
   ResetPeakResidentMemory();
   size_t peakBefore = PeakResidentMemory();
   for (bool authenticated : {false, true})
   {
      SCOPED_TRACE(authenticated ? "after authentication" : "before HELLO");
      HandMadePeer peer(port());
      ASSERT_TRUE(peer.connected());
      if (authenticated)
      {
         ASSERT_TRUE(peer.authenticate(StoredSecret()));
         ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
      }
      ASSERT_TRUE(peer.sendFrame(reinterpret_cast<const OVCP_MESSAGE *>(bomb.data())));
      EXPECT_TRUE(peer.waitClosed());
      EXPECT_TRUE(WaitUntil([] { return !HAChannelIsPeerConnected(); }, 15000));
   }
   size_t growth = PeakResidentMemory() - peakBefore;
   EXPECT_LT(growth, static_cast<size_t>(96) << 20) << "the node's peak memory grew by " << (growth >> 20) << " MiB";
   HandMadePeer peer(port());
   ASSERT_TRUE(peer.authenticate(StoredSecret()));
   EXPECT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
}

namespace
{
// The lease manager's own connection, to this program's schema.
db_handle_t *ConnectToTestSchema()
{
   ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
   std::wstring schema = L"ovcore_test_" + std::to_wstring(getpid());
   return DBConnect(TestDriver(Backend::PostgreSQL), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"", schema.c_str(), nullptr);
}

// A node whose lease manager sees another holder, so it stays a standby and
// dials its peer at 127.0.0.1.
class HAChannelDialerTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      g_serverId = TEST_SERVER_ID;
      ExecuteSQL(L"UPDATE ha_lease SET term=5,holder_guid='00000000-0000-0000-0000-000000000009',holder_incarnation=3,"
                 L"expires_at=CAST(EXTRACT(EPOCH FROM now()) AS bigint)+1000 WHERE lease_id=1");
      m_manager = std::make_unique<HALeaseManager>(uuid::generate(), L"dialer-node", ConnectToTestSchema, HALeaseTiming{1, 3, 1});
      ASSERT_TRUE(m_manager->start());
      ASSERT_TRUE(WaitUntil([this] { return m_manager->getState() == HALeaseState::STANDBY; }, 15000));
      HASetLeaseManager(m_manager.get());
      HAChannelSetServerTlsSetup(InstallTestCertificate);
   }
   void TearDown() override
   {
      HAChannelStop();
      HASetLeaseManager(nullptr);
      if (m_manager != nullptr)
         m_manager->stop();
   }
   void startChannel(uint16_t listenerPort, uint16_t peerPort)
   {
      HAChannelConfigure(L"127.0.0.1", listenerPort, peerPort, false);
      ASSERT_TRUE(HAChannelStart());
   }

   std::unique_ptr<HALeaseManager> m_manager;
};
} // namespace

// Both ends of the connection are this node: each refuses the other's
// HELLO, and no session ever counts as the peer. Without a peer port the
// node dials the port its listener got.
TEST_F(HAChannelDialerTest, PointedAtItselfTheNodeRefusesItsOwnConnection)
{
   LogCapture log;
   startChannel(0, 0);
   ASSERT_TRUE(WaitUntil([] { return HAChannelGetBoundListenerPort() != 0; }, 15000));
   // The dialer's first round may come before the listener is up, and a
   // round may be refused at one end only: two more rounds, each 5 s after
   // the last, with a handshake of up to 10 s.
   ASSERT_TRUE(WaitUntil([&] { return log.count(L"Peer channel rejected: connected to self (check PeerAddress configuration)") >= 2; },
                         2 * (5000 + HA_CHANNEL_HANDSHAKE_TIMEOUT_MS)))
       << log.dump();
   EXPECT_FALSE(HAChannelIsPeerConnected());
}

TEST_F(HAChannelDialerTest, AStandbyDialsItsPeerAndDropsTheSessionOnceActive)
{
   LogCapture log;
   uint16_t port = 0;
   SOCKET listener = ListenOnLoopback(&port, 4);
   ASSERT_NE(listener, INVALID_SOCKET);
   startChannel(0, port);
   HandMadePeer peer(listener);
   ASSERT_TRUE(peer.connected());
   ASSERT_TRUE(peer.authenticate(StoredSecret()));
   ASSERT_TRUE(WaitUntil([] { return HAChannelIsPeerConnected(); }, 15000));
   EXPECT_TRUE(log.contains(L"Peer channel established (outbound)"));
   EXPECT_TRUE(log.contains(L"Outbound peer channel connection to 127.0.0.1:" + std::to_wstring(port) + L" established"));

   ExecuteSQL(L"UPDATE ha_lease SET expires_at=0 WHERE lease_id=1");
   ASSERT_TRUE(WaitUntil([this] { return m_manager->getState() == HALeaseState::ACTIVE; }, 15000));
   EXPECT_TRUE(peer.waitClosed());
   EXPECT_FALSE(HAChannelIsPeerConnected());
   closesocket(listener);
}
