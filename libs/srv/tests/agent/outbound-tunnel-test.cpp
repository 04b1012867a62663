// Tunnels opened from the server side to the test agent: each way the
// establishment can fail, a pinned certificate, and the agent link through
// the tunnel.
#include "agent-test-fixture.h"
#include "test-agent-outbound-tunnel.h"
#include "tunnel-test-peers.h"

#include <ovsrv-outbound-tunnel.h>

#include <csignal>

namespace
{
class OutboundTunnelTest : public AgentLinkTest
{
 protected:
   std::unique_ptr<TestAgentTunnelListener> m_listener;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      // As in every program of ours (InitOrvaneProcess): TLS writes to a peer
      // that has gone are errors, not the end of the process.
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(TunnelTestCertificate().made) << "openssl req failed";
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
} // namespace
