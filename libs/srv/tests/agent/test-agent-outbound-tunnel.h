// The test agent waiting for tunnels that the server side opens to it: a TLS
// server on 127.0.0.1 with a certificate of the test's, which, once a
// handshake is done, serves the agent's side of the tunnel on the session,
// or, when told to stay silent, holds the session without ever sending its
// setup.
//
// Thread-safe; each accepted connection has a thread of its own, joined by
// stop().
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestAgent;
typedef struct ssl_ctx_st SSL_CTX;

struct TestAgentTunnelListenerConfig
{
   std::string certificateFile; // PEM
   std::string keyFile;         // PEM
   bool silent = false;         // never send the tunnel setup
};

class TestAgentTunnelListener
{
   TestAgent &m_agent;
   TestAgentTunnelListenerConfig m_config;
   SSL_CTX *m_context = nullptr;
   int m_listener = -1;
   uint16_t m_port = 0;
   std::atomic<bool> m_stopping{false};
   std::thread m_acceptor;
   std::mutex m_lock;
   std::vector<int> m_sockets;
   std::vector<std::thread> m_connections;
   std::atomic<size_t> m_handshakes{0};

   void acceptConnections();
   void serve(int socket);

 public:
   TestAgentTunnelListener(TestAgent &agent, TestAgentTunnelListenerConfig config);
   ~TestAgentTunnelListener();
   TestAgentTunnelListener(const TestAgentTunnelListener &) = delete;
   TestAgentTunnelListener &operator=(const TestAgentTunnelListener &) = delete;

   // Listens on 127.0.0.1 at a free port; false when the certificate, the
   // key or the socket cannot be set up.
   bool start();
   // Closes the listener and every connection and waits for their threads.
   void stop();
   uint16_t port() const { return m_port; }
   // TLS handshakes completed so far.
   size_t handshakes() const { return m_handshakes; }
};
