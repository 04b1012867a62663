// The agent tunnel that the server side opens itself: a TCP connection to an
// agent waiting for one, the TLS handshake as client with the agent's
// certificate optionally pinned by its SHA-256 fingerprint, the agent's
// setup message, then a keep-alive every 30 seconds while the tunnel is
// bound. The server uses it for reverse tunnels to nodes, the agent tools
// for their -A and -g options.
//
// The library keeps every established outbound tunnel alive in a map until
// its reception ends, and watches their sockets with shared background
// pollers, 62 sockets each. Both registries are thread-safe.
// g_agentConnectionThreadPool must exist before establish is called.
#pragma once

#include "ovsrv-agent-tunnel.h"

#include <functional>

typedef struct ssl_ctx_st SSL_CTX;

#define AGENT_CERTIFICATE_FINGERPRINT_SIZE 32 // SHA-256
#define OUTBOUND_TUNNEL_KEEPALIVE_INTERVAL 30000 // ms

enum AgentTunnelEstablishmentStatus : int32_t
{
   ATES_SUCCESS = 0,
   ATES_CONNECT_FAILED = 1,
   ATES_TLS_FAILED = 2, // context, session, handshake, no agent certificate or no fingerprint
   ATES_FINGERPRINT_MISMATCH = 3,
   ATES_SETUP_TIMEOUT = 4
};

class OutboundAgentTunnel : public AgentTunnel
{
 public:
   typedef std::function<void(OutboundAgentTunnel *)> CloseCallback;

 private:
   Condition m_setupCompleted{true};
   Condition m_closed{true};
   CloseCallback m_closeCallback;
   uint32_t m_keepaliveMark = 0;

 protected:
   bool processCustomMessage(OVCPMessage *msg) override;
   void onSetupComplete() override;
   void onTunnelClose() override;

 public:
   OutboundAgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId, int32_t zoneUIN,
                       BackgroundSocketPollerHandle *poller);

   bool isInbound() const override { return false; }

   // Blocks for up to 10 s each for connect, handshake and setup. Empty on
   // failure, with *status saying where it failed. expectedFingerprint (32
   // bytes, may be null: no pinning); fingerprint (may be null) receives the
   // agent certificate's fingerprint, on a mismatch too; contextSetup (may be
   // null) adds the caller's certificate and verification settings.
   static std::shared_ptr<OutboundAgentTunnel> establish(const InetAddress &address, uint16_t port, uint32_t nodeId, int32_t zoneUIN,
                                                         const uint8_t *expectedFingerprint, uint8_t *fingerprint,
                                                         AgentTunnelEstablishmentStatus *status, bool (*contextSetup)(SSL_CTX *),
                                                         CloseCallback onClose);

   // The two steps of the keep-alive cycle, run on the agent thread pool.
   static void keepaliveTimer(std::shared_ptr<OutboundAgentTunnel> tunnel);
   static void keepaliveCheck(std::shared_ptr<OutboundAgentTunnel> tunnel);

   // Waits until the tunnel's reception has ended and it left the map; false
   // when the time ran out first.
   bool waitForClose(uint32_t timeoutMs) { return m_closed.wait(timeoutMs); }
};
