// Tunnels opened from the server side to the test agent: each way the
// establishment can fail, a pinned certificate, and the agent link through
// the tunnel.
#include "agent-test-fixture.h"
#include "test-agent-outbound-tunnel.h"
#include "tunnel-test-peers.h"

#include <ovcp-codes.h>
#include <ovsrv-outbound-tunnel.h>
#include <ovsrv-tunnel-agent-connection.h>

#include <jansson.h>

#include <csignal>

namespace
{
class OutboundTunnelTest : public AgentLinkTest
{
 protected:
   OutboundTunnelTest() : AgentLinkTest(L"agent.tunnel") {}

   std::unique_ptr<TestAgentTunnelListener> m_listener;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      ASSERT_TRUE(TunnelTestCertificate().found) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
   }

   void TearDown() override
   {
      m_listener.reset();
      AgentLinkTest::TearDown();
   }

   uint16_t listenForTunnels(bool silent)
   {
      m_listener = std::make_unique<TestAgentTunnelListener>(
         agent, TestAgentTunnelListenerConfig{TunnelTestCertificate().certificateFile, TunnelTestCertificate().keyFile, silent});
      EXPECT_TRUE(m_listener->start());
      return m_listener->port();
   }
};

TEST_F(OutboundTunnelTest, EachFailureHasItsStatus)
{
   ClosingListener noTls;
   uint8_t wrongFingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   memcpy(wrongFingerprint, TunnelTestCertificate().fingerprint, sizeof(wrongFingerprint));
   wrongFingerprint[31] ^= 1;

   struct FailureCase
   {
      const char *name;
      uint16_t port;
      const uint8_t *expectedFingerprint;
      AgentTunnelEstablishmentStatus status;
      bool fingerprintKnown;
   };
   const FailureCase cases[] = {
      {"refused", UnusedPort(), nullptr, ATES_CONNECT_FAILED, false},
      {"no TLS", noTls.port(), nullptr, ATES_TLS_FAILED, false},
      {"wrong fingerprint", listenForTunnels(true), wrongFingerprint, ATES_FINGERPRINT_MISMATCH, true},
      {"no setup", m_listener->port(), nullptr, ATES_SETUP_TIMEOUT, true},
   };
   for (const FailureCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      uint8_t fingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
      AgentTunnelEstablishmentStatus status = ATES_SUCCESS;
      auto tunnel = OutboundAgentTunnel::establish(loopback(), c.port, 0, 0, c.expectedFingerprint, fingerprint, &status, nullptr, nullptr);
      EXPECT_EQ(tunnel, nullptr);
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(memcmp(fingerprint, TunnelTestCertificate().fingerprint, sizeof(fingerprint)) == 0, c.fingerprintKnown)
         << "the actual fingerprint is reported on a mismatch too";
   }
}
TEST_F(OutboundTunnelTest, PinnedOrNotTheTunnelIsBoundAndCarriesAgentLinks)
{
   startAgent();
   uint16_t port = listenForTunnels(false);
   for (const uint8_t *expected : {TunnelTestCertificate().fingerprint, static_cast<const uint8_t *>(nullptr)})
   {
      SCOPED_TRACE(expected != nullptr ? "pinned" : "not pinned");
      int closures = 0;
      AgentTunnelEstablishmentStatus status = ATES_SETUP_TIMEOUT;
      auto tunnel = OutboundAgentTunnel::establish(loopback(), port, 0, 0, expected, nullptr, &status, nullptr,
                                                   [&closures](OutboundAgentTunnel *) { closures++; });
      ASSERT_NE(tunnel, nullptr);
      EXPECT_EQ(status, ATES_SUCCESS);
      EXPECT_FALSE(tunnel->isInbound());
      EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_BOUND) << "bound for channels whatever the node id";
      EXPECT_STREQ(tunnel->getSystemName(), TEST_AGENT_TUNNEL_SYSTEM_NAME);
      json_t *json = tunnel->toJson();
      EXPECT_TRUE(json_is_false(json_object_get(json, "bound"))) << "bound in JSON follows the node id";
      json_decref(json);

      auto connection = std::make_shared<TunnelAgentConnection>(tunnel, loopback(), 4700, nullptr);
      uint32_t error = 0;
      ASSERT_TRUE(connection->connect(serverKey(), &error)) << error;
      wchar_t version[64] = L"";
      EXPECT_EQ(connection->getParameter(L"Agent.Version", version, 64), static_cast<uint32_t>(ERR_SUCCESS));
      connection.reset();

      tunnel->shutdown();
      EXPECT_TRUE(tunnel->waitForClose(5000));
      EXPECT_EQ(closures, 1);
   }
}

// An agent link through a tunnel that is released closes its channel on the
// agent too; the tunnel stays for other links.
TEST_F(OutboundTunnelTest, ReleasedConnectionClosesItsChannel)
{
   startAgent();
   uint16_t port = listenForTunnels(false);
   auto tunnel = OutboundAgentTunnel::establish(loopback(), port, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
   ASSERT_NE(tunnel, nullptr);
   std::shared_ptr<TestAgentTunnel> agentSide = m_listener->waitForTunnel(1, 5000);
   ASSERT_NE(agentSide, nullptr);

   auto connection = std::make_shared<TunnelAgentConnection>(tunnel, loopback(), 4700, nullptr);
   ASSERT_TRUE(connection->connect(serverKey()));
   ASSERT_EQ(agentSide->channelIds().size(), 1u);
   uint32_t channelId = agentSide->channelIds().front();
   EXPECT_EQ(tunnel->getChannelCount(), 1);

   connection.reset();
   EXPECT_TRUE(agentSide->waitForServerClose(channelId, 5000));
   EXPECT_EQ(tunnel->getChannelCount(), 0);
   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_BOUND);
   tunnel->shutdown();
   EXPECT_TRUE(tunnel->waitForClose(5000));
}

// The keep-alive cycle run by hand with a short request time-out: an agent
// that sends anything in time keeps the tunnel, a silent one loses it.
TEST_F(OutboundTunnelTest, KeepAliveNeedsAnAnswerWithinTheRequestTimeout)
{
   uint16_t port = listenForTunnels(false);
   auto tunnel = OutboundAgentTunnel::establish(loopback(), port, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
   ASSERT_NE(tunnel, nullptr);
   std::shared_ptr<TestAgentTunnel> agentSide = m_listener->waitForTunnel(1, 5000);
   ASSERT_NE(agentSide, nullptr);
   tunnel->setRequestTimeout(300);

   OutboundAgentTunnel::keepaliveTimer(tunnel);
   ASSERT_NE(agentSide->waitForMessage(CMD_KEEPALIVE, 0, 1000), nullptr);
   agentSide->sendMessage(OVCPMessage(CMD_KEEPALIVE, agentSide->nextRequestId())); // the agent's own keep-alive counts as well
   EXPECT_TRUE(waitForDebugLine(L"Keepalive check passed"));
   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_BOUND);

   OutboundAgentTunnel::keepaliveTimer(tunnel);
   ASSERT_NE(agentSide->waitForMessage(CMD_KEEPALIVE, 0, 1000), nullptr);
   EXPECT_TRUE(waitForDebugLine(L"Keepalive check failed (no messages from agent within 300 ms)"));
   EXPECT_TRUE(tunnel->waitForClose(5000));
   EXPECT_EQ(tunnel->getState(), AGENT_TUNNEL_STATE_SHUTDOWN);
}
} // namespace
