// The agent connection against the test agent: connecting under every
// encryption policy, through a proxy agent, failures of the set-up, keep-alive
// and the connection's settings; a test agent's session whose own worker lets
// it go last.
#include "agent-test-fixture.h"

#include "../../agent-poller-pool.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-receiver.h>
#include <ovsocket.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace
{
// A request the test agent answers, with ERR_ACCESS_DENIED, only once the
// test lets it (or after 10 s, so that no reply waits for ever).
const uint16_t CMD_SLOW_TEST_REQUEST = 0x7F01;
Condition s_slowReplyAllowed(true);
TestAgentHandlerRegistration s_slowRequestHandler(CMD_SLOW_TEST_REQUEST,
                                                  [](TestAgentSession &session, OVCPMessage *msg)
                                                  {
                                                     auto request = std::make_shared<OVCPMessage>(*msg);
                                                     session.runDetached(
                                                        [&session, request]
                                                        {
                                                           s_slowReplyAllowed.wait(10000);
                                                           session.reply(*request, ERR_ACCESS_DENIED);
                                                        });
                                                  });

// A request whose work holds its session, as a subagent's request does,
// until the test lets it end (or after 10 s).
const uint16_t CMD_SESSION_HOLDING_TEST_REQUEST = 0x7F02;
Condition s_heldSessionReleased(true);
std::atomic<bool> s_sessionHeld{false};
TestAgentHandlerRegistration s_sessionHoldingHandler(CMD_SESSION_HOLDING_TEST_REQUEST,
                                                     [](TestAgentSession &session, OVCPMessage *)
                                                     {
                                                        std::shared_ptr<TestAgentSession> self = session.shared_from_this();
                                                        session.runDetached([self] { s_heldSessionReleased.wait(10000); });
                                                        s_sessionHeld = true;
                                                     });

// Gives the tests the standard request that request methods are built on.
class RequestingConnection : public AgentConnection
{
 public:
   using AgentConnection::AgentConnection;
   using AgentConnection::createRequest;
   using AgentConnection::executeRequest;
};

class AgentConnectionTest : public AgentLinkTest
{
 protected:
   static size_t countDebugLines(const std::wstring &text)
   {
      std::vector<std::wstring> lines = debugLines();
      return std::count_if(lines.begin(), lines.end(), [&](const std::wstring &l) { return l.find(text) != std::wstring::npos; });
   }

   // A port where nothing listens.
   static uint16_t closedPort()
   {
      TestAgent gone;
      EXPECT_TRUE(gone.start());
      return gone.port();
   }
};

// A peer that answers every request with ERR_ENCRYPTION_REQUIRED however
// often the keys are exchanged; it gives up after ten exchanges.
class EncryptionDemandingPeer
{
   SOCKET m_listener;
   uint16_t m_port = 0;
   std::atomic<int> m_keyExchanges{0};
   std::thread m_thread;

   static void send(SOCKET s, const OVCPMessage &msg, const std::shared_ptr<OVCPEncryptionContext> &context)
   {
      OVCP_MESSAGE *raw = msg.serialize();
      OVCP_ENCRYPTED_MESSAGE *frame = (context != nullptr) ? context->encryptMessage(raw) : nullptr;
      const OVCP_MESSAGE *bytes = (frame != nullptr) ? reinterpret_cast<const OVCP_MESSAGE *>(frame) : raw;
      SendEx(s, bytes, ntohl(bytes->size), 0, nullptr);
      MemFree(frame);
      MemFree(raw);
   }

   void serve()
   {
      SOCKET s = accept(m_listener, nullptr, nullptr);
      if (s == INVALID_SOCKET)
         return;
      SocketMessageReceiver receiver(s, 4096, 1 << 20);
      std::shared_ptr<OVCPEncryptionContext> context;
      while (m_keyExchanges < 10)
      {
         MessageReceiverResult result;
         std::unique_ptr<OVCPMessage> msg(receiver.readMessage(5000, &result));
         if (msg == nullptr)
            break;
         if (msg->getCode() == CMD_GET_OVCP_CAPS)
         {
            std::unique_ptr<OVCPMessage> answer(CreateOVCPCapsAnswer(*msg, OVCP_VERSION, 0));
            send(s, *answer, context);
         }
         else if (msg->getCode() == CMD_REQUEST_SESSION_KEY)
         {
            std::shared_ptr<OVCPEncryptionContext> next;
            OVCPMessage *answer = nullptr;
            SetupEncryptionContext(msg.get(), &next, &answer, nullptr, OVCP_VERSION);
            send(s, *answer, context);
            delete answer;
            context = next;
            receiver.setEncryptionContext(context);
            m_keyExchanges++;
         }
         else
         {
            OVCPMessage reply(CMD_REQUEST_COMPLETED, msg->getId());
            reply.setField(VID_RCC, static_cast<uint32_t>(ERR_ENCRYPTION_REQUIRED));
            send(s, reply, context);
         }
      }
      closesocket(s);
   }

 public:
   EncryptionDemandingPeer() : m_listener(socket(AF_INET, SOCK_STREAM, 0))
   {
      SockAddrBuffer sa;
      InetAddress::LOOPBACK.fillSockAddr(&sa, 0);
      socklen_t len = sizeof(sa.sa4);
      if (bind(m_listener, &sa.sa, len) == 0 && listen(m_listener, 1) == 0 && getsockname(m_listener, &sa.sa, &len) == 0)
         m_port = ntohs(sa.sa4.sin_port);
      m_thread = std::thread([this] { serve(); });
   }
   ~EncryptionDemandingPeer()
   {
      shutdown(m_listener, SHUT_RDWR);
      closesocket(m_listener);
      m_thread.join();
   }
   uint16_t port() const { return m_port; }
   int keyExchanges() const { return m_keyExchanges; }
};

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
   for (int waited = 0; waited < timeoutMs; waited += 10)
   {
      if (condition())
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return condition();
}
}

TEST_F(AgentConnectionTest, EncryptionPolicies)
{
   struct Case
   {
      int policy;
      bool agentRequiresEncryption;
      bool serverKey;
      uint32_t error;  // ERR_SUCCESS: connected
      bool encrypted;
   };
   const Case cases[] = {
      {0, false, true, ERR_SUCCESS, false},
      {0, false, false, ERR_SUCCESS, false},
      {0, true, true, ERR_ENCRYPTION_REQUIRED, false},
      {0, true, false, ERR_ENCRYPTION_REQUIRED, false},
      {1, false, true, ERR_SUCCESS, false},
      {1, false, false, ERR_SUCCESS, false},
      {1, true, true, ERR_SUCCESS, true},
      {1, true, false, ERR_ENCRYPTION_REQUIRED, false},
      {2, false, true, ERR_SUCCESS, true},
      {2, false, false, ERR_SUCCESS, false},
      {2, true, true, ERR_SUCCESS, true},
      {2, true, false, ERR_ENCRYPTION_REQUIRED, false},
      {3, false, true, ERR_SUCCESS, true},
      {3, false, false, ERR_ENCRYPTION_REQUIRED, false},
      {3, true, true, ERR_SUCCESS, true},
      {3, true, false, ERR_ENCRYPTION_REQUIRED, false},
   };
   agentConfig().secret = "s3cret";
   startAgent();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "policy " << c.policy << (c.agentRequiresEncryption ? ", agent requires encryption" : "")
                                      << (c.serverKey ? ", server key" : ", no server key"));
      agentConfig().requireEncryption = c.agentRequiresEncryption;
      agent.clearReceived();
      auto connection = createConnection(L"s3cret", c.policy);
      uint32_t error = 0xFFFF;
      bool connected = connection->connect(c.serverKey ? serverKey() : nullptr, &error);

      EXPECT_EQ(error, c.error);
      EXPECT_EQ(connected, c.error == ERR_SUCCESS);
      EXPECT_EQ(connection->isConnected(), connected);
      std::shared_ptr<TestAgentSession> session = agent.lastSession();
      ASSERT_NE(session, nullptr);
      EXPECT_EQ(session->isEncrypted(), c.encrypted);
      EXPECT_EQ(connection->acquireEncryptionContext() != nullptr, connected && c.encrypted);
      if (connected)
      {
         EXPECT_EQ(connection->nop(), ERR_SUCCESS) << "a request goes both ways through the negotiated link";
      }
      else
      {
         EXPECT_EQ(connection->acquireChannel(), nullptr) << "nothing of a failed attempt survives";
      }
      if (c.policy == 1 && !c.agentRequiresEncryption)
      {
         EXPECT_EQ(agent.countReceived(CMD_REQUEST_SESSION_KEY), 0u) << "policy 1 encrypts only on demand";
      }
      if (c.policy == 3 && !c.serverKey)
      {
         std::vector<TestAgentReceived> received = agent.received();
         ASSERT_EQ(received.size(), 1u) << "nothing is sent after the version request";
         EXPECT_EQ(received[0].code, CMD_GET_OVCP_CAPS);
      }
      connection->disconnect();
   }
}

TEST_F(AgentConnectionTest, ProxyHop)
{
   struct Case
   {
      const char *name;
      int policy;
      bool targetAnswersVersion;
      int version;
   };
   const Case cases[] = {
      {"plain, target speaks version 4", 0, true, 4},
      {"both hops encrypted, target without version answer", 3, false, 1},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      TestAgentConfig proxyConfig;
      proxyConfig.secret = "proxy-secret";
      TestAgent proxy(proxyConfig);
      ASSERT_TRUE(proxy.start());
      TestAgentConfig targetConfig;
      targetConfig.secret = "target-secret";
      targetConfig.protocolVersion = 4;
      if (!c.targetAnswersVersion)
         targetConfig.unknownCommands = {CMD_GET_OVCP_CAPS};
      TestAgent target(targetConfig);
      ASSERT_TRUE(target.start());

      auto connection = std::make_shared<RequestingConnection>(loopback(), target.port(), L"target-secret", true);
      connection->setEncryptionPolicy(c.policy);
      connection->setCommandTimeout(1000);
      connection->setProxy(loopback(), proxy.port(), L"proxy-secret");
      uint32_t error = 0xFFFF;
      ASSERT_TRUE(connection->connect(serverKey(), &error));
      EXPECT_EQ(error, ERR_SUCCESS);
      EXPECT_EQ(connection->getProtocolVersion(), c.version);
      EXPECT_EQ(proxy.countReceived(CMD_AUTHENTICATE), 1u) << "the proxy is logged in with the proxy secret";
      EXPECT_EQ(target.countReceived(CMD_AUTHENTICATE), 1u) << "the target is logged in with the shared secret";
      EXPECT_EQ(connection->nop(), ERR_SUCCESS);
      EXPECT_EQ(target.countReceived(CMD_KEEPALIVE), 1u) << "requests reach the agent behind the proxy";
      EXPECT_EQ(proxy.lastSession()->isEncrypted(), c.policy == 3);
      EXPECT_EQ(target.lastSession()->isEncrypted(), c.policy == 3);
      connection->disconnect();
   }
}

TEST_F(AgentConnectionTest, ConnectFailures)
{
   struct Case
   {
      const char *name;
      bool throughProxy;
      bool unreachable;
      const wchar_t *secret;
      uint32_t error;
   };
   const Case cases[] = {
      {"unreachable agent", false, true, L"s3cret", ERR_CONNECT_FAILED},
      {"unreachable proxy", true, true, L"s3cret", ERR_PROXY_AGENT_CONNECT_FAILED},
      {"wrong secret", false, false, L"guess", ERR_AUTH_FAILED},
      {"wrong proxy secret", true, false, L"guess", ERR_PROXY_AGENT_CONNECT_FAILED},
      {"no secret for an agent that wants one", false, false, nullptr, ERR_AUTH_REQUIRED},
   };
   agentConfig().secret = "s3cret";
   startAgent();
   uint16_t nowhere = closedPort();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      size_t attemptsBefore = countDebugLines(L"(attempt ");
      size_t proxyFailuresBefore = countDebugLines(L"Cannot connect to proxy agent (");
      auto connection = createConnection(c.throughProxy ? L"s3cret" : c.secret, 0, (c.unreachable && !c.throughProxy) ? nowhere : 0);
      if (c.throughProxy)
         connection->setProxy(loopback(), c.unreachable ? nowhere : agent.port(), c.secret);
      connection->setConnectionRetries(2);
      uint32_t error = 0xFFFF;
      EXPECT_FALSE(connection->connect(serverKey(), &error));
      EXPECT_EQ(error, c.error);
      EXPECT_FALSE(connection->isConnected());
      EXPECT_EQ(connection->acquireChannel(), nullptr);
      if (c.unreachable)
      {
         std::vector<std::wstring> lines = debugLines();
         std::vector<std::wstring> attempts;
         for (const std::wstring &line : lines)
            if (line.find(L"(attempt ") != std::wstring::npos)
               attempts.push_back(line.substr(line.find(L"(attempt ")));
         ASSERT_EQ(attempts.size() - attemptsBefore, 3u);
         for (size_t i = 0; i < 3; i++)
            EXPECT_EQ(attempts[attemptsBefore + i], L"(attempt " + std::to_wstring(i + 1) + L" of 3)");
      }
      EXPECT_EQ(countDebugLines(L"Cannot connect to proxy agent (") - proxyFailuresBefore, c.throughProxy ? 1u : 0u);
   }
}

TEST_F(AgentConnectionTest, AgentDemandingEncryptionForEverGivesUp)
{
   EncryptionDemandingPeer peer;
   auto connection = createConnection(L"s3cret", 1, peer.port());
   uint32_t error = 0xFFFF;
   EXPECT_FALSE(connection->connect(serverKey(), &error));
   EXPECT_EQ(error, ERR_ENCRYPTION_REQUIRED);
   EXPECT_EQ(peer.keyExchanges(), 3);
}

TEST_F(AgentConnectionTest, SecretsNeverReachTheLog)
{
   agentConfig().secret = "s3cret-value";
   startAgent();
   ovlog_set_debug_level_tag(L"agent.conn", 9);
   auto connection = createConnection(L"s3cret-value");
   connection->setProxy(loopback(), agent.port(), L"s3cret-value");
   connection->setSharedSecret(L"s3cret-value");
   ASSERT_TRUE(connection->connect(serverKey()));
   connection->disconnect();
   ASSERT_FALSE(debugLines().empty());
   EXPECT_EQ(countDebugLines(L"s3cret-value"), 0u);
}

TEST_F(AgentConnectionTest, EncryptedStoredSecretIsDecrypted)
{
   agentConfig().secret = "a shared secret longer than thirty bytes";
   startAgent();
   char encrypted[256];
   ASSERT_TRUE(EncryptPasswordA(AgentSecretLogin(), "a shared secret longer than thirty bytes", encrypted, sizeof(encrypted)));
   ASSERT_GT(strlen(encrypted), 88u) << "the stored form does not fit the secret's buffer";
   wchar_t wide[256];
   mbstowcs(wide, encrypted, 256);
   uint32_t error = 0xFFFF;
   auto connection = connectToAgent(wide, 0, &error);
   EXPECT_EQ(error, ERR_SUCCESS);
}

TEST_F(AgentConnectionTest, AlreadyConnectedAndClosedConnections)
{
   startAgent();
   auto connection = std::make_shared<RequestingConnection>(loopback(), agent.port(), nullptr, true);
   connection->setEncryptionPolicy(0);
   ASSERT_TRUE(connection->connect(serverKey()));
   EXPECT_EQ(agent.countReceived(CMD_AUTHENTICATE), 0u) << "an empty secret sends no login";

   uint32_t error = 0xFFFF;
   EXPECT_FALSE(connection->connect(serverKey(), &error));
   EXPECT_EQ(error, ERR_INTERNAL_ERROR);
   EXPECT_TRUE(connection->isConnected());
   EXPECT_EQ(connection->nop(), ERR_SUCCESS) << "the first link is left as it was";
   EXPECT_EQ(agent.sessions().size(), 1u);

   connection->disconnect();
   EXPECT_FALSE(connection->isConnected());
   EXPECT_EQ(connection->nop(), ERR_CONNECTION_BROKEN);
   std::unique_ptr<OVCPMessage> request(connection->createRequest(CMD_KEEPALIVE));
   EXPECT_EQ(connection->executeRequest(request.get()), ERR_NOT_CONNECTED);

   ASSERT_TRUE(connection->connect(serverKey())) << "a closed connection connects again";
   EXPECT_EQ(connection->nop(), ERR_SUCCESS);
   connection->disconnect();
}

TEST_F(AgentConnectionTest, LateReplyOfATimedOutRequestIsNotTakenForAnother)
{
   startAgent();
   auto connection = std::make_shared<RequestingConnection>(loopback(), agent.port(), nullptr, true);
   connection->setEncryptionPolicy(0);
   connection->setCommandTimeout(500);
   ASSERT_TRUE(connection->connect(serverKey()));

   s_slowReplyAllowed.reset();
   std::unique_ptr<OVCPMessage> slow(connection->createRequest(CMD_SLOW_TEST_REQUEST));
   EXPECT_EQ(connection->executeRequest(slow.get()), ERR_REQUEST_TIMEOUT);
   s_slowReplyAllowed.set();
   EXPECT_EQ(connection->waitForRCC(slow->getId(), 5000), ERR_ACCESS_DENIED) << "the late reply waits in the queue under its own id";
   EXPECT_EQ(connection->nop(), ERR_SUCCESS);
   connection->disconnect();
}

// Once the agent has let its sessions go, the worker's hold is the last, so
// the session ends on the worker's own thread.
TEST_F(AgentConnectionTest, ASessionLastHeldByItsOwnWorkerEndsWithIt)
{
   startAgent();
   auto connection = std::make_shared<RequestingConnection>(loopback(), agent.port(), nullptr, true);
   connection->setEncryptionPolicy(0);
   ASSERT_TRUE(connection->connect(serverKey()));
   s_heldSessionReleased.reset();
   s_sessionHeld = false;
   std::unique_ptr<OVCPMessage> holding(connection->createRequest(CMD_SESSION_HOLDING_TEST_REQUEST));
   ASSERT_TRUE(connection->sendMessage(holding.get()));
   ASSERT_TRUE(WaitUntil([] { return s_sessionHeld.load(); }, 20000));
   std::weak_ptr<TestAgentSession> session = agent.lastSession();
   connection->disconnect();
   agent.stop();
   EXPECT_FALSE(session.expired()) << "only the worker holds the session now";
   s_heldSessionReleased.set();
   EXPECT_TRUE(WaitUntil([&] { return session.expired(); }, 20000));
}

TEST_F(AgentConnectionTest, ARequestEndsWhenTheLinkBreaksUnderIt)
{
   startAgent();
   auto connection = std::make_shared<RequestingConnection>(loopback(), agent.port(), nullptr, true);
   connection->setEncryptionPolicy(0);
   // Waiting out this time-out would hang the test.
   connection->setCommandTimeout(3600000);
   ASSERT_TRUE(connection->connect(serverKey()));
   wchar_t value[256];
   EXPECT_EQ(connection->getParameter(L"Test.DropsFirstLink", value, 256), ERR_REQUEST_TIMEOUT);
   EXPECT_FALSE(connection->isConnected());
}

TEST_F(AgentConnectionTest, CapabilityFlags)
{
   struct Case
   {
      const char *name;
      bool answer;
      std::optional<uint32_t> flags;
      bool accessBit0;
      bool masterAccess;
   };
   const Case cases[] = {
      {"old agent without the request", false, std::nullopt, false, false},
      {"reply without flags", true, std::nullopt, true, true},
      {"master access only", true, 2, false, true},
      {"bit 0 only", true, 1, true, false},
   };
   startAgent();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      agentConfig().answerCapabilities = c.answer;
      agentConfig().capabilityFlags = c.flags;
      uint32_t error = 0xFFFF;
      auto connection = connectToAgent(nullptr, 0, &error);
      EXPECT_EQ(error, ERR_SUCCESS);
      EXPECT_TRUE(connection->isConnected());
      EXPECT_EQ(connection->hasAccessBit0(), c.accessBit0);
      EXPECT_EQ(connection->isMasterAccess(), c.masterAccess);
      connection->disconnect();
   }
}

TEST_F(AgentConnectionTest, SettersKeepTheirBounds)
{
   struct Case
   {
      uint32_t value;
      uint32_t commandTimeout;
      uint32_t connectionTimeout;
      uint32_t retries;
   };
   const Case cases[] = {
      {0, 500, 100, 0},
      {50, 500, 100, 50},
      {100, 500, 100, 100},
      {200, 500, 200, 100},
      {1000, 1000, 1000, 100},
      {UINT32_MAX, UINT32_MAX, UINT32_MAX, 100},
   };
   AgentConnection connection(loopback(), 4700, nullptr, false);
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.value);
      connection.setCommandTimeout(c.value);
      connection.setConnectionTimeout(c.value);
      connection.setConnectionRetries(c.value);
      EXPECT_EQ(connection.getCommandTimeout(), c.commandTimeout);
      EXPECT_EQ(connection.getConnectionTimeout(), c.connectionTimeout);
      EXPECT_EQ(connection.getConnectionRetries(), c.retries);
   }
}

// Both run in a process of their own: the switch cannot be turned back, and
// the poller count needs a pool no other test has used. _exit leaves the
// connections and their pollers as they are rather than tearing them down
// under each other.
TEST_F(AgentConnectionTest, DisabledConnectionsEndAndRefuseToConnect)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   startAgent();
   EXPECT_EXIT(
      {
         auto connection = connectToAgent();
         bool wasConnected = connection->isConnected();
         DisableAgentConnections();
         bool ended = WaitUntil([&] { return !connection->isConnected(); });
         uint32_t error = 0xFFFF;
         bool refused = !connection->connect(serverKey(), &error) && (error == ERR_INTERNAL_ERROR);
         _exit((wasConnected && ended && refused && agent.sessions().size() == 1) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(AgentConnectionTest, SixtyThirdConnectionGetsASecondPoller)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   startAgent();
   EXPECT_EXIT(
      {
         std::vector<std::shared_ptr<AgentConnection>> connections;
         for (int i = 0; i < AGENT_SOCKETS_PER_POLLER; i++)
            connections.push_back(connectToAgent());
         size_t pollersFor62 = GetAgentSocketPollerCount();
         connections.push_back(connectToAgent());
         size_t pollersFor63 = GetAgentSocketPollerCount();
         bool allConnected = std::all_of(connections.begin(), connections.end(), [](auto &c) { return c->nop() == ERR_SUCCESS; });
         _exit((pollersFor62 == 1 && pollersFor63 == 2 && allConnected) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
