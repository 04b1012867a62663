// Many TLS clients on 127.0.0.1 driven by a few threads with non-blocking
// sockets, so thousands of agents can connect at once without a thread
// each. An agent either ends its connection after the handshake (a raw
// handshake) or sends the tunnel setup message and keeps the connection
// once the server answers it (a tunnel set up). A refused or broken
// attempt is made again after a short pause, as an agent reconnects.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

struct SwarmResult
{
   int completed = 0;
   int retries = 0;
   double seconds = 0;
   double perSecond() const { return (seconds > 0) ? completed / seconds : 0; }
};

struct SwarmAgent;

class TlsAgentSwarm
{
 public:
   // The server's certificate is verified against caFile for 127.0.0.1.
   TlsAgentSwarm(const std::string &caFile, int threads);
   ~TlsAgentSwarm();
   TlsAgentSwarm(const TlsAgentSwarm &) = delete;
   TlsAgentSwarm &operator=(const TlsAgentSwarm &) = delete;

   // count agents connect to port with at most maxInFlight attempts open at
   // a time; with tunnelSetup the connections stay open afterwards.
   SwarmResult run(uint16_t port, int count, int maxInFlight, bool tunnelSetup);
   size_t keptConnections() const { return m_kept.size(); }
   // Ends the kept connections.
   void drop();

 private:
   struct Share;
   void runShare(Share &share);

   SSL_CTX *m_context = nullptr;
   int m_threads;
   std::mutex m_keptLock;
   std::vector<std::unique_ptr<SwarmAgent>> m_kept;
};
