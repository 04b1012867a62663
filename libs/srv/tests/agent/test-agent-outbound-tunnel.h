// The test agent waiting for tunnels that the server side opens to it: a TLS
// server on 127.0.0.1 with a certificate of the test's, which, once a
// handshake is done, serves the agent's side of the tunnel on the session
// (TestAgentTunnel) and sends its setup, or, when told to stay silent,
// holds the session without ever sending the setup. With plainLinks it
// serves plain agent links on the same port too, as an agent does.
//
// Thread-safe; each accepted connection has a thread of its own, joined by
// stop().
#pragma once

#include "test-agent-tunnel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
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
   bool plainLinks = false;     // a connection that opens no TLS handshake is a plain agent link
};

class TestAgentTunnelListener
{
   TestAgent &m_agent;
   TestAgentTunnelListenerConfig m_config;
   SSL_CTX *m_silentContext = nullptr;
   int m_listener = -1;
   uint16_t m_port = 0;
   std::atomic<bool> m_stopping{false};
   std::thread m_acceptor;
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<int> m_sockets;       // every accepted one, shut down by stop()
   std::vector<int> m_silentSockets; // those the listener itself closes
   std::vector<std::thread> m_connections;
   std::vector<std::shared_ptr<TestAgentTunnel>> m_tunnels; // owning their sockets
   std::vector<std::shared_ptr<TestAgentTunnel>> m_setUpTunnels;

   void acceptConnections();
   void serve(int socket);
   void holdSilently(int socket);

 public:
   TestAgentTunnelListener(TestAgent &agent, TestAgentTunnelListenerConfig config);
   ~TestAgentTunnelListener();
   TestAgentTunnelListener(const TestAgentTunnelListener &) = delete;
   TestAgentTunnelListener &operator=(const TestAgentTunnelListener &) = delete;

   // Listens on 127.0.0.1 at a free port; false when it cannot.
   bool start();
   // Closes the listener and every connection and waits for their threads.
   void stop();
   uint16_t port() const { return m_port; }
   // The agent's side of the count-th tunnel set up (from 1), once its setup
   // was answered; null when time ran out.
   std::shared_ptr<TestAgentTunnel> waitForTunnel(size_t count, uint32_t timeoutMs);
};

// The setup message the listener's tunnels send.
#define TEST_AGENT_TUNNEL_SYSTEM_NAME L"ovtestagent-outbound"
