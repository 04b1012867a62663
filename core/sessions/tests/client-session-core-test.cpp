// A client session over a real socket pair, watched by a poller and served
// by a "CLIENT" pool that the test makes: the peer end is the client.
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsocket.h>
#include <ovsockpoll.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>

namespace
{
constexpr uint32_t REPLY_WAIT_MS = 10000;

// A connected session that tells the test when it is gone.
class ObservedSession : public ClientSession
{
 public:
   ObservedSession(SOCKET s, std::shared_ptr<std::atomic<bool>> deleted) : ClientSession(s, InetAddress::LOOPBACK), m_deleted(std::move(deleted)) {}
   ~ObservedSession() override { m_deleted->store(true); }

 private:
   std::shared_ptr<std::atomic<bool>> m_deleted;
};

// The client's end of the pair.
class Peer
{
 public:
   explicit Peer(SOCKET s) : m_socket(s), m_receiver(s, 4096, 4 << 20) {}
   ~Peer() { close(); }

   void close()
   {
      if (m_socket != INVALID_SOCKET)
         closesocket(m_socket);
      m_socket = INVALID_SOCKET;
   }
   SOCKET socket() const { return m_socket; }

   bool sendRaw(const void *frame)
   {
      size_t size = ntohl(static_cast<const OVCP_MESSAGE *>(frame)->size);
      return SendEx(m_socket, frame, size, 0, nullptr, 5000) == static_cast<ssize_t>(size);
   }
   bool send(const OVCPMessage &msg)
   {
      OVCP_MESSAGE *raw = msg.serialize(false);
      bool sent = sendRaw(raw);
      MemFree(raw);
      return sent;
   }
   std::unique_ptr<OVCPMessage> receive(uint32_t timeoutMs = REPLY_WAIT_MS)
   {
      return std::unique_ptr<OVCPMessage>(m_receiver.readMessage(timeoutMs, &lastResult));
   }
   // True when the session closed the connection.
   bool closedByServer()
   {
      std::unique_ptr<OVCPMessage> msg;
      do
         msg = receive();
      while (msg != nullptr);
      return (lastResult == MSGRECV_CLOSED) || (lastResult == MSGRECV_COMM_FAILURE);
   }

   MessageReceiverResult lastResult = MSGRECV_SUCCESS;

 private:
   SOCKET m_socket;
   SocketMessageReceiver m_receiver;
};

class ClientSessionTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 2, 8);
      s_poller = new BackgroundSocketPollerHandle();
   }
   static void TearDownTestSuite()
   {
      delete s_poller;
      ThreadPoolDestroy(g_clientThreadPool);
      g_clientThreadPool = nullptr;
   }
   void TearDown() override
   {
      if (m_session != nullptr)
      {
         m_peer->close();
         EXPECT_TRUE(WaitUntil([this] { return m_deleted->load(); }, REPLY_WAIT_MS)) << "the session ends with its connection";
      }
      g_clientFirstPacketTimeout = 2000;
      g_clientMaxPostedBytes = 67108864;
      EXPECT_EQ(s_poller->usageCount.load(), 0) << "every session gave its poller back";
   }

   // A registered, started session and its client; false when either failed.
   bool startSession()
   {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
         return false;
      fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
      m_peer = std::make_unique<Peer>(pair[1]);
      m_session = new ObservedSession(pair[0], m_deleted);
      if (!RegisterClientSession(m_session))
         return false;
      m_session->setPoller(s_poller);
      s_poller->usageCount.fetch_add(1);
      return m_session->start();
   }
   bool sessionDeleted() { return WaitUntil([this] { return m_deleted->load(); }, REPLY_WAIT_MS); }

   static BackgroundSocketPollerHandle *s_poller;
   std::shared_ptr<std::atomic<bool>> m_deleted = std::make_shared<std::atomic<bool>>(false);
   ClientSession *m_session = nullptr;
   std::unique_ptr<Peer> m_peer;
};

BackgroundSocketPollerHandle *ClientSessionTest::s_poller = nullptr;

OVCPMessage Keepalive(uint32_t id)
{
   return OVCPMessage(CMD_KEEPALIVE, id);
}
} // namespace

TEST_F(ClientSessionTest, AKeepaliveIsAnsweredBeforeLoginAndEncryption)
{
   ASSERT_TRUE(startSession());
   for (uint32_t id : {17u, 18u})
   {
      ASSERT_TRUE(m_peer->send(Keepalive(id)));
      std::unique_ptr<OVCPMessage> reply = m_peer->receive();
      ASSERT_NE(reply, nullptr) << AbstractMessageReceiver::resultToText(m_peer->lastResult);
      EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED);
      EXPECT_EQ(reply->getId(), id);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   }
   EXPECT_FALSE(m_session->isAuthenticated());
}

TEST_F(ClientSessionTest, PostedMessagesLeaveInPostingOrder)
{
   ASSERT_TRUE(startSession());
   constexpr uint32_t COUNT = 500;
   for (uint32_t id = 1; id <= COUNT; id++)
   {
      OVCPMessage msg(CMD_NOTIFY, id);
      msg.setField(VID_NOTIFICATION_CODE, id);
      m_session->postMessage(msg);
   }
   for (uint32_t id = 1; id <= COUNT; id++)
   {
      std::unique_ptr<OVCPMessage> msg = m_peer->receive();
      ASSERT_NE(msg, nullptr) << "message " << id;
      ASSERT_EQ(msg->getId(), id);
   }
}

TEST_F(ClientSessionTest, AFailedSendMarksTheSessionBrokenAndLaterSendsDoNothing)
{
   ASSERT_TRUE(startSession());
   // Held so that the session outlives the checks below.
   m_session->incPendingRequests();
   ASSERT_EQ(shutdown(m_peer->socket(), SHUT_RD), 0);
   EXPECT_FALSE(m_session->sendMessage(Keepalive(1)));
   EXPECT_NE(m_session->getFlags() & CS_FLAG_CONNECTION_BROKEN, 0u);
   EXPECT_TRUE(m_session->isClosing());
   EXPECT_FALSE(m_session->sendMessage(Keepalive(2)));
   EXPECT_FALSE(m_session->sendFile(L"/etc/hostname", 3, 0, false));
   m_session->decPendingRequests();
   EXPECT_TRUE(sessionDeleted()) << "the cancelled poll ends the session";
}

TEST_F(ClientSessionTest, AMessageThatCannotBeDecryptedEndsTheSession)
{
   // The key is made before the session starts: on a loaded machine making
   // it can outlast the session's wait for a first packet.
   EVP_PKEY *key = RSAGenerateKey(2048);
   ASSERT_NE(key, nullptr);
   OVCPMessage keyRequest;
   PrepareKeyRequestMsg(&keyRequest, key, false);
   std::shared_ptr<OVCPEncryptionContext> context;
   OVCPMessage *answer = nullptr;
   ASSERT_EQ(SetupEncryptionContext(&keyRequest, &context, &answer, nullptr, 5), static_cast<uint32_t>(OVCP_KEY_EXCHANGE_SUCCESS));
   delete answer;
   RSAFree(key);

   ASSERT_TRUE(startSession());
   LogCapture log(4);
   OVCP_MESSAGE *plain = Keepalive(1).serialize(false);
   OVCP_ENCRYPTED_MESSAGE *frame = context->encryptMessage(plain);
   MemFree(plain);
   ASSERT_TRUE(m_peer->sendRaw(frame));
   MemFree(frame);
   EXPECT_TRUE(m_peer->closedByServer()) << "no answer, the connection closed";
   EXPECT_TRUE(sessionDeleted());
   EXPECT_TRUE(log.contains(L"readSocket: Unable to decrypt received message"));
}

TEST_F(ClientSessionTest, ASilentClientIsDisconnectedAfterTheFirstPacketTimeout)
{
   g_clientFirstPacketTimeout = 0;
   LogCapture log(5);
   ASSERT_TRUE(startSession());
   EXPECT_TRUE(sessionDeleted()) << "the time-out, never below 100 ms, ends the session";
   EXPECT_TRUE(log.contains(L"Socket poll error (1)"));
   EXPECT_TRUE(m_peer->closedByServer());
}

TEST_F(ClientSessionTest, ASessionWithPendingWorkIsDeletedOnlyWhenItIsDone)
{
   ASSERT_TRUE(startSession());
   LogCapture log(3);
   m_session->incPendingRequests();
   m_peer->close();
   ASSERT_TRUE(WaitUntil([&log] { return log.contains(L"Waiting for pending requests..."); }, REPLY_WAIT_MS));
   EXPECT_FALSE(m_deleted->load());
   m_session->decPendingRequests();
   EXPECT_TRUE(sessionDeleted());
   EXPECT_EQ(log.count(L"Waiting for pending requests..."), 1u);
   EXPECT_TRUE(log.contains(L"Session closed"));
}

// At the highest level every message is dumped except those that carry
// secrets as a whole, and secret fields of the others are masked, in both
// directions.
TEST_F(ClientSessionTest, MessageDumpsLeaveSecretsOut)
{
   LogCapture log(8);
   ASSERT_TRUE(startSession());
   OVCPMessage login(CMD_LOGIN, 1);
   login.setField(VID_LOGIN_NAME, L"admin");
   login.setField(VID_PASSWORD, L"login-secret-1");
   ASSERT_TRUE(m_peer->send(login));
   OVCPMessage keepalive = Keepalive(2);
   keepalive.setField(VID_PASSWORD, L"field-secret-2");
   keepalive.setField(VID_MESSAGE, L"visible-text");
   ASSERT_TRUE(m_peer->send(keepalive));
   std::unique_ptr<OVCPMessage> reply;
   do
      reply = m_peer->receive();
   while ((reply != nullptr) && (reply->getId() != 2));
   ASSERT_NE(reply, nullptr);
   OVCPMessage outgoing(CMD_REQUEST_COMPLETED, 3);
   outgoing.setField(VID_TOKEN, L"token-secret-3");
   outgoing.setField(VID_CONFIG_FILE, L"Secret = config-secret-4");
   ASSERT_TRUE(m_session->sendMessage(outgoing));
   ASSERT_NE(m_peer->receive(), nullptr);

   std::string text = log.dump();
   for (const char *secret : {"login-secret-1", "field-secret-2", "token-secret-3", "config-secret-4"})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
   EXPECT_EQ(text.find("(CMD_LOGIN)"), std::string::npos) << "a login is never dumped";
   EXPECT_NE(text.find("visible-text"), std::string::npos) << "other fields are shown";
   EXPECT_NE(text.find("********"), std::string::npos);
   EXPECT_GE(log.count(L"Message dump:"), 3u) << "received and sent messages are dumped";
}

TEST_F(ClientSessionTest, ProxyDataForAMissingChannelClosesTheChannel)
{
   ASSERT_TRUE(startSession());
   const uint8_t payload[] = {1, 2, 3};
   OVCP_MESSAGE *frame = CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, 0, 0, payload, sizeof(payload));
   ASSERT_TRUE(m_peer->sendRaw(frame));
   MemFree(frame);
   std::unique_ptr<OVCPMessage> reply = m_peer->receive();
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getCode(), CMD_CLOSE_TCP_PROXY);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_CHANNEL_ID), 0u);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_COMM_FAILURE));
}

TEST_F(ClientSessionTest, AClientThatNeverReadsIsClosedAtThePostedBytesCap)
{
   g_clientMaxPostedBytes = 1 << 20;
   ASSERT_TRUE(startSession());
   // Held so that the session outlives the posting loop.
   m_session->incPendingRequests();
   OVCPMessage bulky(CMD_NOTIFY, 0);
   std::vector<uint8_t> block(64 * 1024, 0x5A);
   bulky.setField(VID_MESSAGE, block.data(), block.size());
   int posted = 0;
   while (!m_session->isClosing() && (posted < 1000))
   {
      m_session->postMessage(bulky);
      posted++;
   }
   EXPECT_TRUE(m_session->isClosing()) << posted << " posts of 64 KiB";
   EXPECT_LT(posted, 1000);
   m_session->decPendingRequests();
   EXPECT_TRUE(sessionDeleted());
}
