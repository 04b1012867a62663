// The agent tunnel listener and the set-up of each accepted connection: the
// TLS handshake, the checks on the agent's client certificate and the node
// it names, and the socket poller the tunnel is watched by.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm-cert-mapping.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-startup-completion.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-ca.h>
#include <ovcore-security.h>

#include <ovagent-crl.h>
#include <ovlistener.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovshutdown.h>
#include <ovsrvagent.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtls-certificate.h>
#include <ovtls-handshake.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <memory>
#include <vector>

static const int MAX_CONCURRENT_SETUPS = 64;
// A Windows wait limit once; kept so a poller's load stays as it was.
static const int MAX_TUNNELS_PER_POLLER = 63;
static const uint32_t HANDSHAKE_TIMEOUT = 10000;

static Mutex s_listenerLock;
static std::atomic<int> s_setupCount{0};
static std::atomic<uint16_t> s_listeningPort{0};
static int s_maxTunnelsPerPoller = MAX_TUNNELS_PER_POLLER;
static Mutex s_pollerLock;
static std::vector<std::unique_ptr<BackgroundSocketPollerHandle>> s_pollers;

static void ReportTunnelSetupError(const InetAddress &peer, const wchar_t *error)
{
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): %ls", peer.toString().cstr(), error);
   EventBuilder(SYS_TUNNEL_SETUP_ERROR, ServerEventSourceId()).param(L"ipAddress", peer).param(L"error", error).post();
}

static BackgroundSocketPollerHandle *AssignPoller(const wchar_t *peerText)
{
   LockGuard guard(s_pollerLock);
   for (size_t i = 0; i < s_pollers.size(); i++)
   {
      if (++s_pollers[i]->usageCount < s_maxTunnelsPerPoller)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): assigned to poller #%d", peerText, static_cast<int>(i));
         return s_pollers[i].get();
      }
      s_pollers[i]->usageCount--;
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): assigned to poller #%d", peerText, static_cast<int>(s_pollers.size()));
   s_pollers.push_back(std::make_unique<BackgroundSocketPollerHandle>());
   s_pollers.back()->usageCount = 1;
   return s_pollers.back().get();
}

static SSL_CTX *CreateTunnelContext(const InetAddress &peer)
{
   const SSL_METHOD *method = TLS_method();
   if (method == nullptr)
   {
      ReportTunnelSetupError(peer, L"Cannot obtain TLS method");
      return nullptr;
   }
   SSL_CTX *context = SSL_CTX_new(method);
   if (context == nullptr)
   {
      ReportTunnelSetupError(peer, L"Cannot create TLS context");
      return nullptr;
   }
   SSL_CTX_set_options(context, SSL_OP_NO_SSLv3 | SSL_OP_NO_COMPRESSION);
   int minVersion = ConfigReadInt(L"AgentTunnels.TLS.MinVersion", 2);
   if ((minVersion >= 0) && (minVersion <= 3))
   {
      if (SSL_CTX_set_min_proto_version(context, TLS1_VERSION + minVersion) != 1)
      {
         wchar_t error[64];
         swprintf(error, 64, L"Cannot set minimal TLS version to 1.%d", minVersion);
         ReportTunnelSetupError(peer, error);
         SSL_CTX_free(context);
         return nullptr;
      }
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): minimal TLS version set to 1.%d", peer.toString().cstr(), minVersion);
   }
   return context;
}

// Clears the node's pending bind and has its next configuration poll run
// at once with all capabilities checked again.
static void CompleteBindAtConnect(Node *node)
{
   if (node->getRuntimeFlags() & NDF_TUNNEL_BIND_PENDING)
   {
      node->clearRuntimeFlags(NDF_TUNNEL_BIND_PENDING);
      node->requestFullConfigurationPoll();
   }
}

static TunnelCertificateInfo ReadCertificateInfo(X509 *certificate)
{
   TunnelCertificateInfo info;
   info.expirationTime = GetCertificateExpirationTime(certificate);
   info.issueTime = GetCertificateIssueTime(certificate);
   info.subject = GetCertificateSubjectString(certificate);
   info.issuer = GetCertificateIssuerString(certificate);
   info.templateId = GetCertificateTemplateId(certificate);
   wchar_t fingerprint[72];
   EVP_PKEY *key = X509_get0_pubkey(certificate);
   if ((key != nullptr) && GetPublicKeyFingerprint(key, fingerprint))
      info.publicKeyFingerprint = fingerprint;
   info.commonName = GetCertificateCN(certificate);
   return info;
}

// The node an issued certificate names (OU node GUID, CN its tunnel id),
// or null with the error reported.
static std::shared_ptr<Node> FindNodeByIssuedCertificate(X509 *certificate, const TunnelCertificateInfo &info, const InetAddress &peer)
{
   String ou = GetCertificateOU(certificate);
   if (info.commonName.isEmpty() || ou.isEmpty())
   {
      ReportTunnelSetupError(peer, L"Cannot get certificate OU and CN");
      return nullptr;
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): certificate OU=%ls CN=%ls", peer.toString().cstr(), ou.cstr(),
                   info.commonName.cstr());
   uuid nodeGuid = uuid::parse(ou);
   uuid tunnelGuid = uuid::parse(info.commonName);
   if (nodeGuid.isNull() || tunnelGuid.isNull())
   {
      ReportTunnelSetupError(peer, L"Certificate OU or CN is not a valid GUID");
      return nullptr;
   }
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(FindObjectByGUID(nodeGuid, OBJECT_NODE));
   wchar_t error[512];
   if (node == nullptr)
   {
      swprintf(error, 512, L"Node with GUID %ls not found", ou.cstr());
      ReportTunnelSetupError(peer, error);
      return nullptr;
   }
   if (node->getTunnelId() != tunnelGuid)
   {
      swprintf(error, 512, L"Tunnel ID %ls is not valid for node %ls [%u]", info.commonName.cstr(), node->getName(), node->getId());
      ReportTunnelSetupError(peer, error);
      return nullptr;
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): Tunnel attached to node %ls [%u]", peer.toString().cstr(), node->getName(),
                   node->getId());
   return node;
}

static std::shared_ptr<Node> FindNodeByMapping(const TunnelCertificateInfo &info)
{
   std::shared_ptr<Node> node;
   if (!info.commonName.isEmpty())
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_CN, info.commonName);
   if (node == nullptr)
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_SUBJECT, info.subject);
   if ((node == nullptr) && !info.templateId.isEmpty())
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_TEMPLATE_ID, info.templateId);
   if ((node == nullptr) && !info.publicKeyFingerprint.isEmpty())
      node = FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_PUBKEY, info.publicKeyFingerprint);
   return node;
}

static bool IsClientCertificateRevoked(SSL *ssl, X509 *certificate, const InetAddress &peer)
{
   std::string crlPoint = GetCertificateCRLDistributionPoint(certificate);
   if (!crlPoint.empty())
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): certificate CRL DP: %hs", peer.toString().cstr(), crlPoint.c_str());
      AddRemoteCRL(crlPoint.c_str(), true);
   }
   STACK_OF(X509) *chain = SSL_get0_verified_chain(ssl);
   return (chain != nullptr) && (sk_X509_num(chain) > 1) && IsCertificateRevoked(certificate, sk_X509_value(chain, 1));
}

namespace
{
// What the certificate checks decided: the node (null: unbound) and
// whether the connection must be refused.
struct TunnelAttachment
{
   std::shared_ptr<Node> node;
   TunnelCertificateInfo certificate;
   bool refused = false;
};
} // namespace

static TunnelAttachment AttachByCertificate(SSL *ssl, const InetAddress &peer)
{
   TunnelAttachment attachment;
   X509 *certificate = SSL_get1_peer_certificate(ssl);
   bool hasCertificate = (certificate != nullptr);
   if (hasCertificate)
   {
      if (IsClientCertificateRevoked(ssl, certificate, peer))
      {
         ReportTunnelSetupError(peer, L"Certificate is revoked");
         X509_free(certificate);
         attachment.refused = true;
         return attachment;
      }
      attachment.certificate = ReadCertificateInfo(certificate);
      attachment.node = FindNodeByIssuedCertificate(certificate, attachment.certificate, peer);
      if (attachment.node != nullptr)
      {
         CompleteBindAtConnect(attachment.node.get());
      }
      else if ((attachment.node = FindNodeByMapping(attachment.certificate)) != nullptr)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4,
                         L"SetupTunnel(%ls): Tunnel attached to node %ls [%u] using externally provisioned certificate",
                         peer.toString().cstr(), attachment.node->getName(), attachment.node->getId());
         CompleteBindAtConnect(attachment.node.get());
         attachment.node->setTunnelId(uuid::NULL_UUID, attachment.certificate.subject);
      }
      X509_free(certificate);
   }
   if ((attachment.node == nullptr) && ConfigReadBoolean(L"AgentTunnels.BindByIPAddress", false))
   {
      ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): Attempt to find node by IP address", peer.toString().cstr());
      attachment.node = FindNodeByIP(0, peer);
      if (attachment.node != nullptr)
      {
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 4, L"SetupTunnel(%ls): Tunnel attached to node %ls [%u] using IP address",
                         peer.toString().cstr(), attachment.node->getName(), attachment.node->getId());
         attachment.node->setTunnelId(uuid::NULL_UUID, nullptr);
      }
   }
   if (!hasCertificate && (attachment.node == nullptr))
      ReportTunnelSetupError(peer, L"Agent certificate not provided");
   return attachment;
}

static void CloseFailedSetup(SSL_CTX *context, SSL *ssl, SOCKET s)
{
   SSL_free(ssl);
   SSL_CTX_free(context);
   ::shutdown(s, SHUT_RDWR);
   closesocket(s);
}

static void SetupTunnel(SOCKET s, InetAddress peer)
{
   SSL_CTX *context = CreateTunnelContext(peer);
   SSL *ssl = nullptr;
   if ((context != nullptr) && SetupServerTlsContext(context))
      ssl = SSL_new(context);
   if (ssl == nullptr)
   {
      if (context != nullptr)
         ReportTunnelSetupError(peer, L"Cannot configure TLS context");
      CloseFailedSetup(context, nullptr, s);
      s_setupCount--;
      return;
   }
   SSL_set_accept_state(ssl);
   SSL_set_fd(ssl, s);
   wchar_t description[128], error[256] = L"";
   swprintf(description, 128, L"SetupTunnel(%ls)", peer.toString().cstr());
   if (PerformTLSHandshake(ssl, s, HANDSHAKE_TIMEOUT, TUNNEL_DEBUG_TAG, 4, description, error, 256) != 0)
   {
      EventBuilder(SYS_TUNNEL_SETUP_ERROR, ServerEventSourceId()).param(L"ipAddress", peer).param(L"error", error).post();
      CloseFailedSetup(context, ssl, s);
      s_setupCount--;
      return;
   }
   TunnelAttachment attachment = AttachByCertificate(ssl, peer);
   if (attachment.refused)
   {
      CloseFailedSetup(context, ssl, s);
      s_setupCount--;
      return;
   }
   BackgroundSocketPollerHandle *poller = AssignPoller(peer.toString());
   uint32_t nodeId = (attachment.node != nullptr) ? attachment.node->getId() : 0;
   int32_t zoneUIN = (attachment.node != nullptr) ? attachment.node->getZoneUIN() : 0;
   auto tunnel = std::make_shared<InboundAgentTunnel>(context, ssl, s, peer, nodeId, zoneUIN, attachment.certificate, poller);
   RegisterAgentTunnel(tunnel);
   tunnel->start();
   s_setupCount--;
}

namespace
{
class TunnelListener : public StreamSocketListener
{
 public:
   explicit TunnelListener(uint16_t port) : StreamSocketListener(port, true, true)
   {
      setName(L"AgentTunnels");
      setListenAddress(g_szListenAddress);
   }

 protected:
   bool isStopRequested() override { return IsShutdownInProgress(); }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override
   {
      if (++s_setupCount > MAX_CONCURRENT_SETUPS)
      {
         s_setupCount--;
         ovlog_debug_tag(TUNNEL_DEBUG_TAG, 6, L"Rejecting incoming connection because too many tunnel setup calls already running");
         closesocket(s);
         return ConnectionHookResult::KeepListening;
      }
      ThreadPoolExecute(g_agentConnectionThreadPool, SetupTunnel, s, peer);
      return ConnectionHookResult::KeepListening;
   }
};
} // namespace

static void TunnelListenerThread()
{
   if (!IsServerCertificateLoaded())
   {
      ovlog_write_tag(OVLOG_ERROR, TUNNEL_DEBUG_TAG, L"Tunnel listener cannot start because server certificate is not loaded");
      return;
   }
   s_maxTunnelsPerPoller = std::min(ConfigReadInt(L"AgentTunnels.MaxTunnelsPerPoller", MAX_TUNNELS_PER_POLLER), MAX_TUNNELS_PER_POLLER);
   LockGuard guard(s_listenerLock);
   TunnelListener listener(static_cast<uint16_t>(ConfigReadULong(L"AgentTunnels.ListenPort", 4703)));
   if (!listener.initialize())
      return;
   WaitForServerStartupCompletion();
   s_listeningPort = listener.getBoundPort();
   listener.mainLoop();
   s_listeningPort = 0;
   listener.shutdown();
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 1, L"Tunnel listener thread terminated");
}

THREAD StartTunnelListener()
{
   return ThreadCreateEx(TunnelListenerThread);
}

uint16_t AgentTunnelListeningPort()
{
   return s_listeningPort;
}

void CloseAgentTunnels()
{
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 2, L"Closing active agent tunnels...");
   {
      LockGuard guard(s_listenerLock);
   }
   ShutdownAllTunnels();
   {
      LockGuard guard(s_pollerLock);
      s_pollers.clear();
   }
   ovlog_debug_tag(TUNNEL_DEBUG_TAG, 2, L"All agent tunnels unregistered");
}
