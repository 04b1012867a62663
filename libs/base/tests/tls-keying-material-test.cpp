// Keying material of a TLS session: both ends agree, another session or
// label differs, and a session whose handshake is not done exports nothing.
#include <gtest/gtest.h>
#include "loopback-socket.h"
#include "self-signed-certificate.h"
#include "ovtls-keying.h"

#include <array>
#include <memory>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <thread>

namespace
{
const char LABEL[] = "EXPORTER-test-keying-label";
typedef std::array<uint8_t, 32> Material;

// One handshaken session over a loopback pair: both ends.
class Session
{
 public:
   // SSL_set_fd() does not hand over the sockets: SSL_free() leaves them open and they stay with
   // m_pair, which as a member is destroyed only after the destructor's body has freed both ends.
   Session(EVP_PKEY *key, X509 *certificate)
   {
      m_serverCtx = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate(m_serverCtx, certificate);
      SSL_CTX_use_PrivateKey(m_serverCtx, key);
      m_clientCtx = SSL_CTX_new(TLS_client_method());
      server = SSL_new(m_serverCtx);
      client = SSL_new(m_clientCtx);
      SSL_set_fd(server, m_pair.server);
      SSL_set_fd(client, m_pair.client);
   }
   ~Session()
   {
      SSL_free(client);
      SSL_free(server);
      SSL_CTX_free(m_clientCtx);
      SSL_CTX_free(m_serverCtx);
   }
   bool handshake()
   {
      int accepted = 0;
      // Accept and connect each block until the other side answers, so one of them runs on a
      // thread. accepted may be read only after the join.
      std::thread acceptor([&] { accepted = SSL_accept(server); });
      int connected = SSL_connect(client);
      acceptor.join();
      return (accepted == 1) && (connected == 1);
   }

   SSL *server = nullptr;
   SSL *client = nullptr;

 private:
   LoopbackPair m_pair;
   SSL_CTX *m_serverCtx = nullptr;
   SSL_CTX *m_clientCtx = nullptr;
};

Material Export(SSL *ssl, Mutex *lock, const char *label = LABEL)
{
   // Starts as zeros, so an export that reports success but writes nothing equals Material{},
   // which the test below rules out.
   Material material{};
   EXPECT_TRUE(ExportTLSKeyingMaterial(ssl, lock, label, material.data(), material.size()));
   return material;
}

class TlsKeyingMaterial : public ::testing::Test
{
 protected:
   // One identity serves the whole suite. Sessions therefore share key and certificate, and a
   // difference in their material comes from the handshake alone.
   static void SetUpTestSuite() { s_identity = new SelfSignedIdentity(); }
   static void TearDownTestSuite() { delete s_identity; }
   static SelfSignedIdentity *s_identity;
};
SelfSignedIdentity *TlsKeyingMaterial::s_identity = nullptr;
}

TEST_F(TlsKeyingMaterial, BothEndsOfOneSessionAgreeAndNoOtherSessionOrLabelDoes)
{
   Session first(s_identity->key, s_identity->certificate), second(s_identity->key, s_identity->certificate);
   ASSERT_TRUE(first.handshake());
   ASSERT_TRUE(second.handshake());
   Mutex lock;
   Material server = Export(first.server, &lock);
   // The client end is exported without a lock and the server end with one; the result must not
   // depend on it.
   EXPECT_EQ(server, Export(first.client, nullptr));
   EXPECT_NE(server, Material{});
   EXPECT_NE(server, Export(second.server, &lock));
   // Both labels are 26 characters long, so the content of the label makes the difference and not
   // its length.
   EXPECT_NE(server, Export(first.server, &lock, "EXPORTER-another-label-xyz"));
}

TEST_F(TlsKeyingMaterial, NothingIsExportedBeforeTheHandshake)
{
   Session session(s_identity->key, s_identity->certificate);
   Material material{};
   // Here the session exists but has not shaken hands; the next call has no session at all. Both
   // must report failure.
   EXPECT_FALSE(ExportTLSKeyingMaterial(session.client, nullptr, LABEL, material.data(), material.size()));
   EXPECT_FALSE(ExportTLSKeyingMaterial(nullptr, nullptr, LABEL, material.data(), material.size()));
}
