// The bounded handshake against a real OpenSSL client on a loopback pair,
// and against a client that connects and never speaks.
#include "loopback-socket.h"
#include "self-signed-certificate.h"
#include "ovtls-handshake.h"

#include <ovcp-crypto.h>
#include <ovsocket.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <thread>

namespace
{
// Holds the server end of a handshake over a loopback pair; a test supplies the client end or
// leaves it silent. The result of handshake() is 0 when done, -1 at the time-out and positive when
// the connection fails otherwise.
class TlsHandshake : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(m_pair.ok());
      m_key = RSAGenerateKey(2048);
      m_cert = SelfSignedCertificate(m_key);
      m_serverCtx = SSL_CTX_new(TLS_server_method());
      ASSERT_EQ(SSL_CTX_use_certificate(m_serverCtx, m_cert), 1);
      ASSERT_EQ(SSL_CTX_use_PrivateKey(m_serverCtx, m_key), 1);
      m_server = SSL_new(m_serverCtx);
      // A handshake driven without SSL_accept() needs its role set beforehand.
      SSL_set_accept_state(m_server);
      SSL_set_fd(m_server, m_pair.server);
   }
   void TearDown() override
   {
      SSL_free(m_server);
      SSL_CTX_free(m_serverCtx);
      X509_free(m_cert);
      RSAFree(m_key);
   }

   int handshake(uint32_t timeoutMs)
   {
      // The 256 repeats the length of m_error, so the two must change together.
      return PerformTLSHandshake(m_server, m_pair.server, timeoutMs, L"test.tls", 4, L"test connection", m_error, 256);
   }

   LoopbackPair m_pair;
   EVP_PKEY *m_key = nullptr;
   X509 *m_cert = nullptr;
   SSL_CTX *m_serverCtx = nullptr;
   SSL *m_server = nullptr;
   wchar_t m_error[256] = L"";
};
} // namespace

TEST_F(TlsHandshake, CompletesWithAClientAndLeavesTheSocketUsable)
{
   SSL_CTX *clientCtx = SSL_CTX_new(TLS_client_method());
   SSL *client = SSL_new(clientCtx);
   SSL_set_fd(client, m_pair.client);
   int connected = 0;
   // Each end waits for the other's messages, so the client needs a thread of its own. The join
   // below also makes its write to connected visible here.
   std::thread peer([&] { connected = SSL_connect(client); });
   EXPECT_EQ(handshake(10000), 0);
   peer.join();
   ASSERT_EQ(connected, 1);
   ASSERT_EQ(SSL_write(client, "ping", 4), 4);
   ASSERT_TRUE(SocketCanRead(m_pair.server, 5000));
   char buffer[8] = {};
   EXPECT_EQ(SSL_read(m_server, buffer, sizeof(buffer)), 4);
   SSL_free(client);
   SSL_CTX_free(clientCtx);
}

TEST_F(TlsHandshake, SilentPeerEndsAtTheTimeoutAndAClosedPeerAtOnce)
{
   EXPECT_EQ(handshake(200), -1);
   EXPECT_STREQ(m_error, L"timeout");
   m_pair.closeClient();
   // The same session goes on after its time-out. A positive result, not -1, shows that the closed
   // connection ended it rather than the 10 seconds.
   EXPECT_GT(handshake(10000), 0);
}
