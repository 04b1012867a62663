// A tunnel an agent opened to the tunnel listener, and the parts of the
// registry, set-up, binding and renewal that work on it.
#pragma once

#include <ovcore-comm-tunnels.h>

#include <ovsrv-agent-tunnel.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#define TUNNEL_DEBUG_TAG L"agent.tunnel"

class Node;

// What SetupTunnel read from the agent's client certificate; texts empty
// when the certificate had none.
struct TunnelCertificateInfo
{
   String subject;
   String issuer;
   String commonName;
   String templateId;
   String publicKeyFingerprint;
   int64_t expirationTime = 0;
   int64_t issueTime = 0;
};

class InboundAgentTunnel : public AgentTunnel
{
   // The bind exchange (0: none); written before the bind request is sent.
   std::atomic<uint32_t> m_bindRequestId{0};
   uuid m_bindNodeGuid;
   uint32_t m_bindUserId = 0;
   std::atomic<bool> m_resetPending{false};
   std::shared_ptr<AgentTunnel> m_previousTunnel;

   void runHookScript();
   void compareHostData();
   uint32_t setCertificateMapping(const std::shared_ptr<Node> &node, uint32_t userId, CertificateMappingMethod method);
   const wchar_t *mappingDataFor(CertificateMappingMethod method) const;
   void requestReset(const std::shared_ptr<Node> &node);

 protected:
   bool processCustomMessage(OVCPMessage *msg) override;
   void onSetupComplete() override;
   void onTunnelClose() override;

 public:
   InboundAgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId, int32_t zoneUIN,
                      const TunnelCertificateInfo &certificate, BackgroundSocketPollerHandle *poller);

   bool isInbound() const override { return true; }

   uint32_t bind(uint32_t nodeId, uint32_t userId, CertificateMappingMethod method);
   // The bind exchange: a new tunnel GUID, the agent's certificate request
   // answered with a certificate of OU nodeGuid and CN that GUID.
   uint32_t requestCertificate(const uuid &nodeGuid, uint32_t userId);
   void processCertificateRequest(const OVCPMessage &request);

   void setPreviousTunnel(const std::shared_ptr<AgentTunnel> &tunnel) { m_previousTunnel = tunnel; }
   bool isResetPending() const { return m_resetPending; }
   int64_t getConnectionTime() const { return m_connectionTime; }
   void restartIdlePeriod();
   bool needsCertificateRenewal() const;
   const wchar_t *displayName() const;
};

// Registry operations of the inbound side.
void RegisterAgentTunnel(const std::shared_ptr<InboundAgentTunnel> &tunnel);
std::shared_ptr<InboundAgentTunnel> FindUnboundTunnel(uint32_t tunnelId);
std::vector<std::shared_ptr<InboundAgentTunnel>> GetUnboundTunnels();
std::vector<std::shared_ptr<InboundAgentTunnel>> GetBoundInboundTunnels();
bool IsTunnelBoundToNode(uint32_t nodeId);
// The bound tunnels (by node id) or the unbound ones (arrival order), under the registry mutex.
void ForEachAgentTunnel(bool bound, const std::function<void(const AgentTunnel &)> &callback);
// Shuts down every tunnel and waits until all have unregistered.
void ShutdownAllTunnels();

// What the set-up of an accepted connection decided from the agent's
// client certificate: the node the tunnel attaches to (0: none, the tunnel
// waits unbound) and its zone, the certificate's data, and whether the
// connection is refused.
struct TunnelAttachment
{
   uint32_t nodeId = 0;
   int32_t zoneUIN = 0;
   TunnelCertificateInfo certificate;
   bool refused = false;
};

// The nodes install the attacher at start-up (InstallTunnelAttacher);
// without one every connection is accepted unbound.
typedef TunnelAttachment (*TunnelAttacher)(SSL *ssl, const InetAddress &peer);
void SetTunnelAttacher(TunnelAttacher attacher);

// A failed set-up: a debug line and SYS_TUNNEL_SETUP_ERROR for the peer.
void ReportTunnelSetupError(const InetAddress &peer, const wchar_t *error);

// Posts with the server's own object as source.
uint32_t ServerEventSourceId();
// The parameters of tunnel events, the agent id under the name given.
void AddTunnelEventParameters(class EventBuilder &event, const AgentTunnel &tunnel, const wchar_t *agentIdName = L"agentId");
// Missing texts of a tunnel read as empty.
inline const wchar_t *TunnelText(const wchar_t *text)
{
   return (text != nullptr) ? text : L"";
}
void NotifyTunnelUpdate(const std::shared_ptr<AgentTunnel> &tunnel);
void RenewTunnelCertificate(std::shared_ptr<InboundAgentTunnel> tunnel);
