// The server's side of agent tunnels for tests and benchmarks: a TLS
// listener on 127.0.0.1 with the certificate made by
// scripts/tunnel-test-certs.sh, handing each accepted connection over as a
// started tunnel or as a plain TLS connection.
#pragma once

#include <ovsrv-agent-tunnel.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// One accepted connection after its TLS handshake; the owner frees it.
struct AcceptedTlsConnection
{
   SSL_CTX *context = nullptr;
   SSL *ssl = nullptr;
   int socket = -1;
   InetAddress address;
};

class TunnelListener
{
   std::string m_certificateFolder;
   int m_listener = -1;
   uint16_t m_port = 0;
   BackgroundSocketPollerHandle m_poller;

 public:
   explicit TunnelListener(std::string certificateFolder) : m_certificateFolder(std::move(certificateFolder)) {}
   // A tunnel gives its poller slot back when its last holder lets it go,
   // and that may be a pool task ending after the tunnel's owner let go: the
   // listener, which owns the poller, waits for every tunnel it handed out.
   ~TunnelListener()
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while ((m_poller.usageCount > 0) && (std::chrono::steady_clock::now() < deadline))
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (m_listener != -1)
         close(m_listener);
   }
   TunnelListener(const TunnelListener &) = delete;
   TunnelListener &operator=(const TunnelListener &) = delete;

   std::string caFile() const { return m_certificateFolder + "/server.crt"; }
   uint16_t port() const { return m_port; }
   BackgroundSocketPollerHandle &poller() { return m_poller; }

   bool start()
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in sa = {};
      sa.sin_family = AF_INET;
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(sa);
      if (m_listener == -1 || bind(m_listener, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0 || listen(m_listener, 16) != 0 ||
          getsockname(m_listener, reinterpret_cast<sockaddr *>(&sa), &length) != 0)
         return false;
      m_port = ntohs(sa.sin_port);
      return true;
   }

   // The next connection after a successful handshake; ssl is null when none
   // came within the time or the handshake failed.
   AcceptedTlsConnection accept(int timeoutMs = 5000)
   {
      AcceptedTlsConnection connection;
      pollfd pfd = {m_listener, POLLIN, 0};
      if (poll(&pfd, 1, timeoutMs) != 1)
         return connection;
      sockaddr_in sa = {};
      socklen_t length = sizeof(sa);
      connection.socket = ::accept(m_listener, reinterpret_cast<sockaddr *>(&sa), &length);
      if (connection.socket == -1)
         return connection;
      int on = 1;
      setsockopt(connection.socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      connection.address = InetAddress(ntohl(sa.sin_addr.s_addr));
      connection.context = SSL_CTX_new(TLS_server_method());
      SSL *ssl = SSL_new(connection.context);
      if (SSL_use_certificate_chain_file(ssl, caFile().c_str()) == 1 &&
          SSL_use_PrivateKey_file(ssl, (m_certificateFolder + "/server.key").c_str(), SSL_FILETYPE_PEM) == 1 &&
          SSL_set_fd(ssl, connection.socket) == 1 && SSL_accept(ssl) == 1)
         connection.ssl = ssl;
      else
         SSL_free(ssl);
      return connection;
   }

   // A started tunnel of class T (an AgentTunnel with T's constructor
   // arguments after the poller) on the next connection; null on failure.
   template <typename T> std::shared_ptr<T> acceptTunnel(uint32_t nodeId, int32_t zoneUIN)
   {
      AcceptedTlsConnection connection = accept();
      if (connection.ssl == nullptr)
      {
         SSL_CTX_free(connection.context);
         if (connection.socket != -1)
            close(connection.socket);
         return nullptr;
      }
      m_poller.usageCount++;
      auto tunnel =
          std::make_shared<T>(connection.context, connection.ssl, connection.socket, connection.address, nodeId, zoneUIN, &m_poller);
      tunnel->start();
      return tunnel;
   }
};
