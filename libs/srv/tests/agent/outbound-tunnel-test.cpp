// Tunnels opened from the server side to the test agent: each way the
// establishment can fail, a pinned certificate, and the agent link through
// the tunnel.
#include "agent-test-fixture.h"
#include "test-agent-outbound-tunnel.h"

#include <ovsrv-outbound-tunnel.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
// A self-signed certificate for the test agent's TLS side, made once.
struct TestCertificate
{
   std::string folder;
   std::string certificateFile;
   std::string keyFile;
   uint8_t fingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
   bool made = false;

   TestCertificate()
   {
      char name[] = "/tmp/ovsrv-tunnel-cert.XXXXXX";
      folder = mkdtemp(name);
      certificateFile = folder + "/agent.crt";
      keyFile = folder + "/agent.key";
      std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=ovtestagent -keyout " + keyFile + " -out " +
                            certificateFile + " >/dev/null 2>&1";
      if (system(command.c_str()) != 0)
         return;
      FILE *file = fopen(certificateFile.c_str(), "r");
      X509 *certificate = (file != nullptr) ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
      unsigned int size = 0;
      made = (certificate != nullptr) && (X509_digest(certificate, EVP_sha256(), fingerprint, &size) == 1);
      X509_free(certificate);
      if (file != nullptr)
         fclose(file);
   }
   ~TestCertificate() { std::filesystem::remove_all(folder); }
};

// Accepts TCP connections and closes them at once, as a peer that speaks
// no TLS would.
class ClosingListener
{
   int m_socket;
   uint16_t m_port = 0;
   std::thread m_thread;

 public:
   ClosingListener() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
   {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address));
      listen(m_socket, 4);
      getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
      m_port = ntohs(address.sin_port);
      m_thread = std::thread([this] {
         int s;
         while ((s = accept(m_socket, nullptr, nullptr)) != -1)
            close(s);
      });
   }
   ~ClosingListener()
   {
      shutdown(m_socket, SHUT_RDWR);
      m_thread.join();
      close(m_socket);
   }
   uint16_t port() const { return m_port; }
};

// A port on which nothing listens.
uint16_t UnusedPort()
{
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address));
   getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
   close(s);
   return ntohs(address.sin_port);
}

class OutboundTunnelTest : public AgentLinkTest
{
 protected:
   static const TestCertificate &certificate()
   {
      static TestCertificate made;
      return made;
   }

   std::unique_ptr<TestAgentTunnelListener> m_listener;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      // As in every program of ours (InitOrvaneProcess): TLS writes to a peer
      // that has gone are errors, not the end of the process.
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(certificate().made) << "openssl req failed";
   }

   void TearDown() override
   {
      m_listener.reset();
      AgentLinkTest::TearDown();
   }

   uint16_t listenForTunnels(bool silent)
   {
      m_listener = std::make_unique<TestAgentTunnelListener>(
         agent, TestAgentTunnelListenerConfig{certificate().certificateFile, certificate().keyFile, silent});
      EXPECT_TRUE(m_listener->start());
      return m_listener->port();
   }
};

TEST_F(OutboundTunnelTest, EachFailureHasItsStatus)
{
   ClosingListener noTls;
   uint8_t wrongFingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   memcpy(wrongFingerprint, certificate().fingerprint, sizeof(wrongFingerprint));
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
      EXPECT_EQ(memcmp(fingerprint, certificate().fingerprint, sizeof(fingerprint)) == 0, c.fingerprintKnown)
         << "the actual fingerprint is reported on a mismatch too";
   }
}
} // namespace
