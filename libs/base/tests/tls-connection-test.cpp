// The verified client connection against an OpenSSL server on 127.0.0.1
// whose self-signed "localhost" certificate is the trusted CA file: the
// name check, the system store that does not know it, and receives bounded
// by their time-out.
#include "loopback-socket.h"
#include "self-signed-certificate.h"
#include "ovtls-connection.h"

#include <ovcp-crypto.h>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
// Accepts one connection, completes the handshake, sends "hello", and then
// stays silent until told to close with a close notification.
class OneShotTlsServer
{
 public:
   // The thread starts last because serve() uses the certificate, the key, the listener and the
   // pipe. The CA file is complete and the socket listens by the time the constructor returns, so
   // a test can use caFile() and port() at once.
   OneShotTlsServer()
   {
      m_key = RSAGenerateKey(2048);
      m_cert = SelfSignedCertificate(m_key);
      char pattern[] = "/tmp/ovtlsconnXXXXXX";
      int fd = mkstemp(pattern);
      m_caFile = pattern;
      // fdopen() takes over fd, so the fclose() below both flushes the certificate to disk and
      // closes the descriptor.
      FILE *out = fdopen(fd, "w");
      PEM_write_X509(out, m_cert);
      fclose(out);

      m_listener = ListenOnLoopback(&m_port);
      if (pipe(m_release) != 0)
         m_release[0] = m_release[1] = -1;
      m_thread = std::thread([this] { serve(); });
   }
   ~OneShotTlsServer()
   {
      // Both wake-ups come before the join: the release byte ends a wait on the pipe, and the
      // shutdown ends an accept() that no client reached. The descriptors close only after the
      // join, when serve() can no longer use them.
      release();
      shutdown(m_listener, SHUT_RDWR);
      m_thread.join();
      close(m_listener);
      close(m_release[0]);
      close(m_release[1]);
      unlink(m_caFile.c_str());
      X509_free(m_cert);
      RSAFree(m_key);
   }

   void release()
   {
      char go = 1;
      // The destructor calls this again after a test has, and m_released keeps that second call
      // from writing another byte.
      if (!m_released && (write(m_release[1], &go, 1) == 1))
         m_released = true;
   }
   uint16_t port() const { return m_port; }
   const std::string &caFile() const { return m_caFile; }

 private:
   void serve()
   {
      int s = accept(m_listener, nullptr, nullptr);
      if (s < 0)
         return;
      SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate(ctx, m_cert);
      SSL_CTX_use_PrivateKey(ctx, m_key);
      SSL *ssl = SSL_new(ctx);
      SSL_set_fd(ssl, s);
      // A client that refuses the certificate makes this fail, and the thread then goes straight
      // to the cleanup without waiting on the pipe.
      if (SSL_accept(ssl) == 1)
      {
         SSL_write(ssl, "hello", 5);
         char go;
         if (read(m_release[0], &go, 1) == 1)
            SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      SSL_CTX_free(ctx);
      close(s);
   }

   EVP_PKEY *m_key;
   X509 *m_cert;
   std::string m_caFile;
   int m_listener;
   uint16_t m_port = 0;
   int m_release[2] = {-1, -1};
   bool m_released = false;
   std::thread m_thread;

};
} // namespace

TEST(TLSConnection, ReceivesWithinTheTimeOutAndSeesTheCloseNotification)
{
   OneShotTlsServer server;
   TLSConnection connection(L"test.tls", 5000, server.caFile().c_str());
   ASSERT_TRUE(connection.connect(InetAddress::parse("127.0.0.1"), server.port()));
   ASSERT_TRUE(connection.startTLS(5000, "localhost"));
   char buffer[16];
   ASSERT_EQ(connection.recv(buffer, sizeof(buffer)), 5);
   EXPECT_EQ(std::string(buffer, 5), "hello");
   // The server now blocks on its pipe with the connection open, so only the 200 ms limit can end
   // this receive.
   EXPECT_EQ(connection.recv(buffer, sizeof(buffer), 200), RECV_TIMEOUT);
   server.release();
   EXPECT_EQ(connection.recv(buffer, sizeof(buffer), 5000), 0);
}

TEST(TLSConnection, RefusesACertificateOfAnotherNameOrOfNoTrustedCA)
{
   // The first two cases trust the certificate but ask for a name it does not carry, even the
   // address really connected to. The third asks for the right name without the CA file, so only
   // trust can fail.
   struct
   {
      const char *name;
      bool withCAFile;
   } cases[] = {{"other.test", true}, {"127.0.0.1", true}, {"localhost", false}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.name) + (c.withCAFile ? " with CA file" : " with the system store"));
      // Each case needs its own server, since serve() accepts a single connection.
      OneShotTlsServer server;
      TLSConnection connection(L"test.tls", 5000, c.withCAFile ? server.caFile().c_str() : nullptr);
      ASSERT_TRUE(connection.connect(InetAddress::parse("127.0.0.1"), server.port()));
      EXPECT_FALSE(connection.startTLS(5000, c.name));
   }
}
