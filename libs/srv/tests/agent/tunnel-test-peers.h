// Peers of the tests of tunnels opened from the server side: a certificate
// for the test agent's TLS side, a listener that speaks no TLS, and a port
// on which nothing listens.
#pragma once

#include <ovsrv-outbound-tunnel.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// A self-signed certificate made with openssl req, removed at the end.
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

// The one certificate of a test program (making one takes a while).
inline const TestCertificate &TunnelTestCertificate()
{
   static TestCertificate made;
   return made;
}
