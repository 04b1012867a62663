// The test agent waiting for tunnels the server side opens: a TLS listener on 127.0.0.1 that
// sets up a tunnel on each session, holds it silent when told, or serves plain agent links.
#include "test-agent-outbound-tunnel.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsocket.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

// Takes the socket into m_socket first, then loads the certificate and key into a context of this
// connection's own and runs the server side of the handshake. Each step needs the one before it,
// and the first failure ends the call with false.
bool TestAgentTlsConnection::accept(int socket, const std::string &certificateFile, const std::string &keyFile)
{
   m_socket = socket;
   int on = 1;
   setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
   m_context = SSL_CTX_new(TLS_server_method());
   if (m_context == nullptr || SSL_CTX_use_certificate_chain_file(m_context, certificateFile.c_str()) != 1 ||
       SSL_CTX_use_PrivateKey_file(m_context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      return false;
   m_ssl = SSL_new(m_context);
   if (m_ssl == nullptr || SSL_set_fd(m_ssl, m_socket) != 1 || SSL_accept(m_ssl) != 1)
      return false;
   // Switched only now: on a blocking socket SSL_accept finishes the handshake in one call, while
   // on a non-blocking one it could return early, wanting more data.
   return SetSocketNonBlocking(m_socket);
}

bool TestAgentTunnel::accept(int socket, const std::string &certificateFile, const std::string &keyFile)
{
   if (!m_connection.accept(socket, certificateFile, keyFile))
      return false;
   m_receiver = m_connection.createReceiver();
   // The reader thread starts last, once the handshake is done and the receiver exists.
   m_reader = std::thread(&TestAgentTunnel::read, this);
   return true;
}

TestAgentTunnelListener::TestAgentTunnelListener(TestAgent &agent, TestAgentTunnelListenerConfig config)
    : m_agent(agent), m_config(std::move(config))
{
}

TestAgentTunnelListener::~TestAgentTunnelListener()
{
   // Must come first: connection threads may still be creating sessions from m_silentContext until
   // stop() has joined them.
   stop();
   SSL_CTX_free(m_silentContext);
}

bool TestAgentTunnelListener::start()
{
   // One context serves all held sessions; tunnels that are set up load the certificate themselves
   // in accept().
   if (m_config.silent)
   {
      m_silentContext = SSL_CTX_new(TLS_server_method());
      if (m_silentContext == nullptr ||
          SSL_CTX_use_certificate_chain_file(m_silentContext, m_config.certificateFile.c_str()) != 1 ||
          SSL_CTX_use_PrivateKey_file(m_silentContext, m_config.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
         return false;
   }

   m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   // sin_port is still 0 here, so bind() lets the system pick a free port, and getsockname()
   // writes the chosen one back into address.
   if ((m_listener == -1) || (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) ||
       (listen(m_listener, 16) != 0) || (getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0))
      return false;
   m_port = ntohs(address.sin_port);
   m_acceptor = std::thread(&TestAgentTunnelListener::acceptConnections, this);
   return true;
}

// Sockets are closed only after every thread that uses them has ended, so no
// number is reused under a thread's feet.
void TestAgentTunnelListener::stop()
{
   // Later calls do nothing, so the destructor may follow an explicit stop().
   if (m_stopping.exchange(true))
      return;
   // Wakes the acceptor out of accept4(), which then fails and ends its loop.
   if (m_listener != -1)
      shutdown(m_listener, SHUT_RDWR);
   if (m_acceptor.joinable())
      m_acceptor.join();
   {
      // With the acceptor joined, m_sockets can no longer grow. The lock is released before the
      // joins below because connection threads take it too.
      std::lock_guard<std::mutex> lock(m_lock);
      for (int s : m_sockets)
         shutdown(s, SHUT_RDWR);
   }
   for (std::thread &connection : m_connections)
      connection.join();
   // Drops only the listener's references; a tunnel that waitForTunnel() handed out lives on while
   // its caller holds it.
   m_setUpTunnels.clear();
   m_tunnels.clear();
   for (int s : m_silentSockets)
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
      // Recorded before its thread starts, so stop() can wake a thread blocked on this socket.
      m_sockets.push_back(s);
      m_connections.emplace_back(&TestAgentTunnelListener::serve, this, s);
   }
}

// A TLS connection begins with a handshake record (content type 22).
static bool OpensTlsHandshake(int socket)
{
   // MSG_PEEK leaves the byte queued for whoever serves the connection next. The call blocks until
   // the peer sends something; a peer that closes first counts as not TLS.
   uint8_t first = 0;
   return (recv(socket, &first, 1, MSG_PEEK) == 1) && (first == 22);
}

void TestAgentTunnelListener::serve(int socket)
{
   // Tested before silent, so plain links are served even when tunnels are held silent.
   if (m_config.plainLinks && !OpensTlsHandshake(socket))
   {
      // The session closes its own copy; stop() shuts both down and closes this one.
      {
         std::lock_guard<std::mutex> lock(m_lock);
         m_silentSockets.push_back(socket);
      }
      m_agent.adoptSession(dup(socket));
      return;
   }
   if (m_config.silent)
   {
      holdSilently(socket);
      return;
   }
   auto tunnel = std::make_shared<TestAgentTunnel>(m_agent);
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_tunnels.push_back(tunnel); // owns the socket from here on
   }
   if (!tunnel->accept(socket, m_config.certificateFile, m_config.keyFile))
      return;
   std::unique_ptr<OVCPMessage> reply = tunnel->setup([](OVCPMessage &msg) {
      msg.setField(VID_SYS_NAME, TEST_AGENT_TUNNEL_SYSTEM_NAME);
      msg.setField(VID_AGENT_VERSION, L"7.0.6");
   });
   if (reply == nullptr)
      return;
   std::lock_guard<std::mutex> lock(m_lock);
   // Listed in the order setups complete, which may differ from the order of accepting.
   m_setUpTunnels.push_back(tunnel);
   m_changed.notify_all();
}

// The session stays open, unanswered, until the server side drops it.
void TestAgentTunnelListener::holdSilently(int socket)
{
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_silentSockets.push_back(socket);
   }
   SSL *ssl = SSL_new(m_silentContext);
   SSL_set_fd(ssl, socket);
   if (SSL_accept(ssl) == 1)
   {
      char byte;
      // Discards input until the peer closes or stop() shuts the socket down.
      while (SSL_read(ssl, &byte, 1) > 0)
         ;
   }
   // Leaves the descriptor open, since SSL_set_fd does not hand over its ownership; stop() closes
   // it through m_silentSockets.
   SSL_free(ssl);
}

std::shared_ptr<TestAgentTunnel> TestAgentTunnelListener::waitForTunnel(size_t count, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   std::shared_ptr<TestAgentTunnel> found;
   // The condition is tested before waiting, so a tunnel already set up is returned at once. For
   // count 2 it needs two entries and takes index 1; entries stay listed, so asking again gives
   // the same tunnel.
   m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      if (m_setUpTunnels.size() >= count)
         found = m_setUpTunnels[count - 1];
      return found != nullptr;
   });
   return found;
}
