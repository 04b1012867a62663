// TCP proxy and SSH terminal channels of a client session over real peers:
// the test client talks to a session of the system user, whose channels the
// test agent on 127.0.0.1 carries to a TCP listener of the test or, as an
// SSH terminal, to the test run's sshd.
#include "agent-config-fixture.h"
#include "connected-session.h"
#include "ovcp-test-client.h"
#include "process-agent-pool.h"
#include "sshd-peer.h"
#include "test-listener.h"

#include <ovcore-kernel-server-key.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsocket.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

namespace
{
constexpr uint32_t SSH_KEY_ID = 7;
constexpr uint32_t DATA_WAIT_MS = 10000;

// A loopback TCP listener on a port of its own choice.
class TcpTarget
{
 public:
   TcpTarget()
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      struct sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      if ((bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) && (listen(m_listener, 4) == 0) &&
          (getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0))
         m_port = ntohs(address.sin_port);
   }
   ~TcpTarget()
   {
      if (m_peer != INVALID_SOCKET)
         closesocket(m_peer);
      closesocket(m_listener);
   }
   uint16_t port() const { return m_port; }
   bool accept()
   {
      if (!SocketCanRead(m_listener, DATA_WAIT_MS))
         return false;
      m_peer = ::accept(m_listener, nullptr, nullptr);
      return m_peer != INVALID_SOCKET;
   }
   // At least size bytes, read within the wait.
   std::string read(size_t size)
   {
      std::string data;
      char buffer[1024];
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DATA_WAIT_MS);
      while ((data.size() < size) && (std::chrono::steady_clock::now() < deadline))
      {
         ssize_t bytes = RecvEx(m_peer, buffer, sizeof(buffer), 0, 100);
         if (bytes > 0)
            data.append(buffer, static_cast<size_t>(bytes));
         else if (bytes == 0)
            break;
      }
      return data;
   }
   // Ends the accepted connection as a target that hangs up would.
   void hangUp()
   {
      closesocket(m_peer);
      m_peer = INVALID_SOCKET;
   }
   bool write(const std::string &data) { return SendEx(m_peer, data.data(), data.size(), 0, nullptr) == static_cast<ssize_t>(data.size()); }

 private:
   SOCKET m_listener;
   SOCKET m_peer = INVALID_SOCKET;
   uint16_t m_port = 0;
};

class ChannelRequestTest : public AgentRequestTest
{
 protected:
   OVCPTestClient client;
   std::shared_ptr<Node> node;

   static void SetUpTestSuite()
   {
      g_agentConnectionThreadPool = ProcessAgentPool();
      if (g_serverKey == nullptr)
         g_serverKey = RSAGenerateKey(2048);
      s_listener = StartTestClientListener(16);
   }
   static void TearDownTestSuite()
   {
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
   }
   void SetUp() override
   {
      AgentRequestTest::SetUp();
      if (SshdPeer::get().ready())
         agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
      node = agentNode();
      node->setProxy(ProxyKind::SSH, node->getId());
   }

   // A TCP proxy request through the node to the port; its reply.
   std::unique_ptr<OVCPMessage> setupTcpProxy(uint16_t port, uint32_t channelId)
   {
      auto request = new OVCPMessage(CMD_SETUP_TCP_PROXY, client.newRequestId());
      request->setField(VID_PROXY_OBJECT_ID, node->getId());
      request->setField(VID_IP_ADDRESS, InetAddress::LOOPBACK);
      request->setField(VID_PORT, port);
      request->setField(VID_CHANNEL_ID, channelId);
      return client.request(request);
   }

   std::unique_ptr<OVCPMessage> setupSshTerminal(uint32_t channelId, int width, int height)
   {
      auto request = new OVCPMessage(CMD_SETUP_SSH_TERMINAL, client.newRequestId());
      request->setField(VID_NODE_ID, node->getId());
      request->setField(VID_WIDTH, static_cast<uint32_t>(width));
      request->setField(VID_HEIGHT, static_cast<uint32_t>(height));
      request->setField(VID_CHANNEL_ID, channelId);
      return client.request(request);
   }

   bool sendChannelData(uint32_t channelId, const std::string &data)
   {
      OVCP_MESSAGE *raw = CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, channelId, 0, data.data(), data.size());
      std::unique_ptr<OVCPMessage> msg(OVCPMessage::deserialize(raw, ntohl(raw->size)));
      MemFree(raw);
      return client.send(*msg); // encrypted as the session's messages are
   }

   // The channel's data that reaches the client until it contains the text.
   std::string channelDataUntil(uint32_t channelId, const std::string &text)
   {
      std::string data;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DATA_WAIT_MS);
      while ((data.find(text) == std::string::npos) && (std::chrono::steady_clock::now() < deadline))
      {
         // Filed under the channel id as if it were the reply to the client's request of that id.
         std::unique_ptr<OVCPMessage> msg = client.waitForReply(channelId, 500);
         if ((msg != nullptr) && (msg->getCode() == CMD_TCP_PROXY_DATA))
            data.append(reinterpret_cast<const char *>(msg->getBinaryData()), msg->getBinaryDataSize());
      }
      return data;
   }

   static uint32_t rcc(const std::unique_ptr<OVCPMessage> &reply) { return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : 0xFFFFFFFF; }

 private:
   static inline THREAD s_listener;
};

TEST_F(ChannelRequestTest, TcpProxyCarriesDataBothWays)
{
   ConnectedSession connected(client);
   ASSERT_TRUE(connected.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   TcpTarget target;
   std::unique_ptr<OVCPMessage> reply = setupTcpProxy(target.port(), 0);
   ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t channelId = reply->getFieldAsUInt32(VID_CHANNEL_ID);
   EXPECT_EQ(channelId, 1u) << "the first channel the session assigns";
   ASSERT_TRUE(target.accept());

   ASSERT_TRUE(sendChannelData(channelId, "ping from client"));
   EXPECT_EQ(target.read(16), "ping from client");
   ASSERT_TRUE(target.write("pong from target"));
   EXPECT_EQ(channelDataUntil(channelId, "pong from target"), "pong from target");

   auto close = new OVCPMessage(CMD_CLOSE_TCP_PROXY, client.newRequestId());
   close->setField(VID_CHANNEL_ID, channelId);
   EXPECT_EQ(rcc(client.request(close)), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(target.read(1), "") << "the agent's connection to the target is closed";
}

// Each channel has a connection of its own: its end, from the target or
// with a lost link, closes that channel alone, and the client hears of it
// once, with how it ended.
TEST_F(ChannelRequestTest, AChannelEndsFromTheTargetOrWithALostLinkAndTheOthersGoOn)
{
   ConnectedSession connected(client);
   ASSERT_TRUE(connected.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   TcpTarget first, second, third;
   auto open = [&](TcpTarget &target, uint32_t channelId)
   {
      EXPECT_EQ(rcc(setupTcpProxy(target.port(), channelId)), static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_TRUE(target.accept());
      return agent.sessions().back();
   };
   auto closeNotice = [&]() { return client.waitForUnsolicited(CMD_CLOSE_TCP_PROXY, DATA_WAIT_MS); };
   open(first, 1);
   std::shared_ptr<TestAgentSession> secondLink = open(second, 2);
   open(third, 3);

   first.hangUp();
   std::unique_ptr<OVCPMessage> closed = closeNotice();
   ASSERT_NE(closed, nullptr);
   EXPECT_EQ(closed->getFieldAsUInt32(VID_CHANNEL_ID), 1u);
   EXPECT_EQ(closed->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS)) << "the target closed normally";

   secondLink->close();
   closed = closeNotice();
   ASSERT_NE(closed, nullptr);
   EXPECT_EQ(closed->getFieldAsUInt32(VID_CHANNEL_ID), 2u);
   EXPECT_EQ(closed->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_COMM_FAILURE));

   ASSERT_TRUE(sendChannelData(3, "still here"));
   EXPECT_EQ(third.read(10), "still here");
   ASSERT_TRUE(third.write("and answering"));
   EXPECT_EQ(channelDataUntil(3, "and answering"), "and answering");
   EXPECT_EQ(client.waitForUnsolicited(CMD_CLOSE_TCP_PROXY, 200), nullptr) << "each end is told once";
   std::unique_ptr<OVCPMessage> reused = setupTcpProxy(second.port(), 2);
   EXPECT_EQ(rcc(reused), static_cast<uint32_t>(RCC_SUCCESS)) << "the lost channel's id is free again";
}

// Two channels under one id would get each other's data.
TEST_F(ChannelRequestTest, ChannelIdInUseIsRefused)
{
   ConnectedSession connected(client);
   ASSERT_TRUE(connected.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   TcpTarget target;
   ASSERT_EQ(rcc(setupTcpProxy(target.port(), 1)), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(rcc(setupTcpProxy(target.port(), 1)), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   std::unique_ptr<OVCPMessage> assigned = setupTcpProxy(target.port(), 0);
   ASSERT_EQ(rcc(assigned), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(assigned->getFieldAsUInt32(VID_CHANNEL_ID), 2u) << "the counter skips the id the client chose";
}

TEST_F(ChannelRequestTest, TcpProxyToClosedPortLeavesNoChannel)
{
   ConnectedSession connected(client);
   ASSERT_TRUE(connected.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   uint16_t closedPort;
   {
      TcpTarget gone;
      closedPort = gone.port();
   }
   EXPECT_EQ(rcc(setupTcpProxy(closedPort, 3)), static_cast<uint32_t>(RCC_REMOTE_CONNECT_FAILED));
   TcpTarget target;
   EXPECT_EQ(rcc(setupTcpProxy(target.port(), 3)), static_cast<uint32_t>(RCC_SUCCESS)) << "the failed setup's id is free again";
}

TEST_F(ChannelRequestTest, SshTerminalRunsCommandResizesAndCloses)
{
   REQUIRE_SSHD_PEER();
   node->setSshPort(SshdPeer::get().port());
   node->setSshCredentials(SshdPeer::get().user().c_str(), L"");
   node->setSshKeyId(SSH_KEY_ID);
   ConnectedSession connected(client);
   ASSERT_TRUE(connected.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));

   std::unique_ptr<OVCPMessage> reply = setupSshTerminal(0, 80, 24);
   ASSERT_EQ(rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t channelId = reply->getFieldAsUInt32(VID_CHANNEL_ID);

   ASSERT_TRUE(sendChannelData(channelId, "echo terminal_$((6*7))_ok\n"));
   EXPECT_NE(channelDataUntil(channelId, "terminal_42_ok").find("terminal_42_ok"), std::string::npos);

   auto resize = new OVCPMessage(CMD_RESIZE_SSH_TERMINAL, client.newRequestId());
   resize->setField(VID_CHANNEL_ID, channelId);
   resize->setField(VID_WIDTH, 132u);
   resize->setField(VID_HEIGHT, 50u);
   EXPECT_EQ(rcc(client.request(resize)), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_TRUE(sendChannelData(channelId, "stty size\n"));
   EXPECT_NE(channelDataUntil(channelId, "50 132").find("50 132"), std::string::npos);

   auto close = new OVCPMessage(CMD_CLOSE_TCP_PROXY, client.newRequestId());
   close->setField(VID_CHANNEL_ID, channelId);
   EXPECT_EQ(rcc(client.request(close)), static_cast<uint32_t>(RCC_SUCCESS));
   auto resizeClosed = new OVCPMessage(CMD_RESIZE_SSH_TERMINAL, client.newRequestId());
   resizeClosed->setField(VID_CHANNEL_ID, channelId);
   resizeClosed->setField(VID_WIDTH, 80u);
   resizeClosed->setField(VID_HEIGHT, 24u);
   EXPECT_EQ(rcc(client.request(resizeClosed)), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << "the channel is gone";
}

TEST_F(ChannelRequestTest, SshTerminalSizeLimits)
{
   {
      TcpTarget gone; // the login fails fast on a closed port
      node->setSshPort(gone.port());
   }
   struct
   {
      uint32_t width, height;
      bool accepted;
   } cases[] = {{0, 24, false}, {1025, 24, false}, {80, 0, false}, {80, 1025, false}, {1024, 1024, true}, {1, 1, true}};
   for (const auto &c : cases)
   {
      std::shared_ptr<OVCPMessage> reply = request(CMD_SETUP_SSH_TERMINAL, 0,
                                                   [&](OVCPMessage &m)
                                                   {
                                                      m.setField(VID_NODE_ID, node->getId());
                                                      m.setField(VID_WIDTH, c.width);
                                                      m.setField(VID_HEIGHT, c.height);
                                                   });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC) != RCC_INVALID_ARGUMENT, c.accepted) << c.width << "x" << c.height;
   }
}

TEST_F(ChannelRequestTest, ChannelsNeedTheProxyRight)
{
   RecordingClientSession plain(1000); // a user without system rights
   plain.enterState(true, true);
   for (uint16_t code : {CMD_SETUP_TCP_PROXY, CMD_SETUP_SSH_TERMINAL})
      EXPECT_EQ(request(plain, code, 0, [&](OVCPMessage &m) { m.setField(VID_NODE_ID, node->getId()); })->getFieldAsUInt32(VID_RCC),
                static_cast<uint32_t>(RCC_ACCESS_DENIED))
         << "code " << code;
   ASSERT_EQ(plain.audit().size(), 2u);
   EXPECT_EQ(plain.audit()[0].text, L"Access denied on setting up TCP proxy");
   EXPECT_EQ(plain.audit()[1].text, L"Access denied on setting up SSH terminal");
}
} // namespace
