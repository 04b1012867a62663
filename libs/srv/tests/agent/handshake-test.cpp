// The test agent's answers to a link's set-up, seen from a bare client that
// speaks the messages by hand: the peer the connection tests rely on.
#include "loopback-socket.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovheap.h>
#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovsrv-agent-errors.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <openssl/sha.h>

#include <string>

namespace
{
class RawClient
{
   SOCKET m_socket;
   std::unique_ptr<SocketMessageReceiver> m_receiver;
   std::shared_ptr<OVCPEncryptionContext> m_context;
   uint32_t m_lastId = 0;

 public:
   explicit RawClient(uint16_t port) : m_socket(ConnectToHost(InetAddress(INADDR_LOOPBACK), port, 2000))
   {
      m_receiver = std::make_unique<SocketMessageReceiver>(m_socket, 4096, 1 << 20);
   }
   ~RawClient() { closesocket(m_socket); }

   bool send(const OVCPMessage &msg)
   {
      OVCP_MESSAGE *raw = msg.serialize();
      const void *bytes = raw;
      OVCP_ENCRYPTED_MESSAGE *frame = nullptr;
      if (m_context != nullptr)
         bytes = frame = m_context->encryptMessage(raw);
      size_t size = ntohl(static_cast<const OVCP_MESSAGE *>(bytes)->size);
      bool sent = SendEx(m_socket, bytes, size, 0, nullptr) == static_cast<ssize_t>(size);
      MemFree(frame);
      MemFree(raw);
      return sent;
   }

   std::unique_ptr<OVCPMessage> receive()
   {
      MessageReceiverResult result;
      return std::unique_ptr<OVCPMessage>(m_receiver->readMessage(3000, &result));
   }

   // Sends a request and returns the VID_RCC of its reply (-1 without one).
   int64_t request(uint16_t code, const std::function<void(OVCPMessage &)> &fill = {})
   {
      OVCPMessage msg(code, ++m_lastId);
      if (fill)
         fill(msg);
      if (!send(msg))
         return -1;
      std::unique_ptr<OVCPMessage> reply = receive();
      if (reply == nullptr || reply->getCode() != CMD_REQUEST_COMPLETED || reply->getId() != m_lastId)
         return -1;
      return reply->getFieldAsUInt32(VID_RCC);
   }

   int64_t authenticate(const std::string &secret)
   {
      return request(CMD_AUTHENTICATE, [&](OVCPMessage &msg) {
         uint8_t digest[SHA_DIGEST_LENGTH];
         SHA1(reinterpret_cast<const unsigned char *>(secret.data()), secret.size(), digest);
         msg.setField(VID_AUTH_METHOD, static_cast<int16_t>(3));
         msg.setField(VID_SHARED_SECRET, digest, sizeof(digest));
      });
   }

   bool exchangeKeys(EVP_PKEY *key)
   {
      OVCPMessage msg(0, ++m_lastId);
      PrepareKeyRequestMsg(&msg, key, false);
      if (!send(msg))
         return false;
      std::unique_ptr<OVCPMessage> answer = receive();
      if (answer == nullptr || answer->getCode() != CMD_SESSION_KEY)
         return false;
      if (SetupEncryptionContext(answer.get(), &m_context, nullptr, key, OVCP_VERSION) != OVCP_KEY_EXCHANGE_SUCCESS)
         return false;
      m_receiver->setEncryptionContext(m_context);
      return true;
   }

   // The peer's version, read from its CMD_OVCP_CAPS answer (1 without one).
   int askVersion()
   {
      OVCP_MESSAGE *request = CreateOVCPCapsRequest(0, true);
      SendEx(m_socket, request, OVCP_HEADER_SIZE, 0, nullptr);
      MemFree(request);
      std::unique_ptr<OVCPMessage> answer = receive();
      return GetPeerOVCPVersion(answer.get(), nullptr);
   }
};

struct KeyPair
{
   EVP_PKEY *key = RSAGenerateKey(2048);
   ~KeyPair() { RSAFree(key); }
};
} // namespace

TEST(TestAgentHandshake, AnswersVersionAndAuthenticationAsConfigured)
{
   struct Case
   {
      const char *name;
      TestAgentConfig config;
      const char *secretSent; // null: no authentication
      uint32_t authRcc;
      uint32_t capabilitiesRcc;
   };
   TestAgentConfig withSecret;
   withSecret.secret = "s3cret";
   TestAgentConfig oldAgent;
   oldAgent.answerCapabilities = false;
   oldAgent.protocolVersion = 4;
   TestAgentConfig demanding = withSecret;
   demanding.requireEncryption = true;
   const Case cases[] = {
      {"no secret", TestAgentConfig(), nullptr, 0, ERR_SUCCESS},
      {"right secret", withSecret, "s3cret", ERR_SUCCESS, ERR_SUCCESS},
      {"wrong secret", withSecret, "guess", ERR_AUTH_FAILED, ERR_AUTH_REQUIRED},
      {"no login", withSecret, nullptr, 0, ERR_AUTH_REQUIRED},
      {"old agent", oldAgent, nullptr, 0, ERR_UNKNOWN_COMMAND},
      {"encryption required", demanding, "s3cret", ERR_ENCRYPTION_REQUIRED, ERR_ENCRYPTION_REQUIRED},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      TestAgent agent(c.config);
      ASSERT_TRUE(agent.start());
      RawClient client(agent.port());
      EXPECT_EQ(client.askVersion(), c.config.protocolVersion);
      if (c.secretSent != nullptr)
      {
         EXPECT_EQ(client.authenticate(c.secretSent), c.authRcc);
      }
      EXPECT_EQ(client.request(CMD_SET_SERVER_CAPABILITIES), c.capabilitiesRcc);
   }
}

TEST(TestAgentHandshake, EncryptedSessionLogsInAndKeepsAlive)
{
   TestAgentConfig config;
   config.secret = "s3cret";
   config.requireEncryption = true;
   config.capabilityFlags = 2;
   TestAgent agent(config);
   ASSERT_TRUE(agent.start());
   KeyPair pair;
   RawClient client(agent.port());

   ASSERT_TRUE(client.exchangeKeys(pair.key));
   EXPECT_EQ(client.authenticate("s3cret"), ERR_SUCCESS);
   EXPECT_EQ(client.request(CMD_SET_SERVER_CAPABILITIES), ERR_SUCCESS);
   EXPECT_EQ(client.request(CMD_KEEPALIVE), ERR_SUCCESS);
   EXPECT_EQ(agent.lastSession()->isEncrypted(), true);
   EXPECT_EQ(agent.countReceived(CMD_AUTHENTICATE), 1u);
}

TEST(TestAgentHandshake, ListedCommandsAreUnknown)
{
   TestAgentConfig config;
   config.unknownCommands = {CMD_KEEPALIVE, CMD_GET_OVCP_CAPS};
   TestAgent agent(config);
   ASSERT_TRUE(agent.start());
   RawClient client(agent.port());
   EXPECT_EQ(client.askVersion(), 1);
   EXPECT_EQ(client.request(CMD_KEEPALIVE), ERR_UNKNOWN_COMMAND);
   EXPECT_EQ(client.request(CMD_SET_SERVER_ID), ERR_SUCCESS);
}

TEST(TestAgentHandshake, ProxyRelaysToTheAgentBehindIt)
{
   TestAgentConfig proxyConfig;
   proxyConfig.secret = "proxy";
   TestAgent proxy(proxyConfig);
   TestAgentConfig targetConfig;
   targetConfig.secret = "target";
   targetConfig.protocolVersion = 4;
   TestAgent target(targetConfig);
   ASSERT_TRUE(proxy.start());
   ASSERT_TRUE(target.start());
   RawClient client(proxy.port());

   EXPECT_EQ(client.authenticate("proxy"), ERR_SUCCESS);
   EXPECT_EQ(client.request(CMD_SETUP_PROXY_CONNECTION,
                            [&](OVCPMessage &msg) {
                               msg.setField(VID_DESTINATION_ADDRESS, InetAddress(INADDR_LOOPBACK));
                               msg.setField(VID_AGENT_PORT, target.port());
                            }),
             ERR_SUCCESS);
   EXPECT_EQ(client.askVersion(), 4);
   EXPECT_EQ(client.authenticate("target"), ERR_SUCCESS);
   EXPECT_EQ(target.countReceived(CMD_AUTHENTICATE), 1u);
   EXPECT_EQ(proxy.countReceived(CMD_AUTHENTICATE), 1u);
}

TEST(TestAgentHandshake, ProxyToAClosedPortFails)
{
   TestAgent proxy;
   ASSERT_TRUE(proxy.start());
   RefusingLoopbackPort closed;
   uint16_t closedPort = closed.port();
   RawClient client(proxy.port());
   EXPECT_EQ(client.request(CMD_SETUP_PROXY_CONNECTION,
                            [&](OVCPMessage &msg) {
                               msg.setField(VID_DESTINATION_ADDRESS, InetAddress(INADDR_LOOPBACK));
                               msg.setField(VID_AGENT_PORT, closedPort);
                            }),
             ERR_REMOTE_CONNECT_FAILED);
}
