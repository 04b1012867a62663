// Peers of the tests of tunnels opened from the server side: the test
// agent's certificate, a listener that speaks no TLS, and a port on which
// nothing listens.
#pragma once

#include "loopback-socket.h"

#include <ovsrv-outbound-tunnel.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// The test agent's certificate: the pair that scripts/tunnel-test-certs.sh
// made before the tests (ORVANE_TEST_TUNNEL_CERTS), and its fingerprint.
struct TestCertificate
{
   std::string certificateFile;
   std::string keyFile;
   uint8_t fingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
   bool found = false;

   TestCertificate()
   {
      const char *folder = getenv("ORVANE_TEST_TUNNEL_CERTS");
      if (folder == nullptr)
         return;
      certificateFile = std::string(folder) + "/server.crt";
      keyFile = std::string(folder) + "/server.key";
      FILE *file = fopen(certificateFile.c_str(), "r");
      X509 *certificate = (file != nullptr) ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
      unsigned int size = 0;
      found = (certificate != nullptr) && (X509_digest(certificate, EVP_sha256(), fingerprint, &size) == 1);
      X509_free(certificate);
      if (file != nullptr)
         fclose(file);
   }
};

// Accepts TCP connections and closes them at once, as a peer that speaks
// no TLS would.
class ClosingListener
{
   int m_socket;
   uint16_t m_port = 0;
   std::thread m_thread;

 public:
   ClosingListener()
   {
      m_socket = ListenOnLoopback(&m_port, 4);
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
inline uint16_t UnusedPort()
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

inline const TestCertificate &TunnelTestCertificate()
{
   static TestCertificate made;
   return made;
}
