#include "test-agent-outbound-tunnel.h"
#include "test-agent.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TestAgentTunnelListener::TestAgentTunnelListener(TestAgent &agent, TestAgentTunnelListenerConfig config)
    : m_agent(agent), m_config(std::move(config))
{
}

TestAgentTunnelListener::~TestAgentTunnelListener()
{
   stop();
   SSL_CTX_free(m_context);
}

bool TestAgentTunnelListener::start()
{
   m_context = SSL_CTX_new(TLS_server_method());
   if ((m_context == nullptr) || (SSL_CTX_use_certificate_file(m_context, m_config.certificateFile.c_str(), SSL_FILETYPE_PEM) != 1) ||
       (SSL_CTX_use_PrivateKey_file(m_context, m_config.keyFile.c_str(), SSL_FILETYPE_PEM) != 1))
      return false;

   m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   if ((m_listener == -1) || (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) ||
       (listen(m_listener, 16) != 0) || (getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0))
      return false;
   m_port = ntohs(address.sin_port);
   m_acceptor = std::thread(&TestAgentTunnelListener::acceptConnections, this);
   return true;
}

void TestAgentTunnelListener::stop()
{
   if (m_stopping.exchange(true))
      return;
   if (m_listener != -1)
      shutdown(m_listener, SHUT_RDWR);
   if (m_acceptor.joinable())
      m_acceptor.join();
   {
      std::lock_guard<std::mutex> lock(m_lock);
      for (int s : m_sockets)
         shutdown(s, SHUT_RDWR);
   }
   for (std::thread &connection : m_connections)
      connection.join();
   for (int s : m_sockets)
      close(s);
   if (m_listener != -1)
      close(m_listener);
}

void TestAgentTunnelListener::acceptConnections()
{
   while (true)
   {
      int s = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (s == -1)
         break;
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_stopping)
      {
         close(s);
         break;
      }
      m_sockets.push_back(s);
      m_connections.emplace_back(&TestAgentTunnelListener::serve, this, s);
   }
}

void TestAgentTunnelListener::serve(int socket)
{
   SSL *ssl = SSL_new(m_context);
   SSL_set_fd(ssl, socket);
   if (SSL_accept(ssl) == 1)
   {
      m_handshakes++;
      // Silent: the session stays open, unanswered, until the server side drops it.
      char byte;
      while (SSL_read(ssl, &byte, 1) > 0)
         ;
   }
   SSL_free(ssl);
}
