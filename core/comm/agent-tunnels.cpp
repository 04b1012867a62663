// The agent tunnel listener and the set-up of each accepted connection: the
// TLS handshake, the node the attacher the nodes install finds for the
// agent's client certificate, and the socket poller the tunnel is watched
// by.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-startup-completion.h>
#include <ovcore-security-ca.h>
#include <ovcore-security.h>

#include <ovlistener.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovshutdown.h>
#include <ovsrvagent.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtls-handshake.h>

#include <openssl/ssl.h>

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

void ReportTunnelSetupError(const InetAddress &peer, const wchar_t *error)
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

static TunnelAttacher s_tunnelAttacher = nullptr;

void SetTunnelAttacher(TunnelAttacher attacher)
{
   s_tunnelAttacher = attacher;
}

static TunnelAttachment AttachTunnel(SSL *ssl, const InetAddress &peer)
{
   return (s_tunnelAttacher != nullptr) ? s_tunnelAttacher(ssl, peer) : TunnelAttachment();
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
   TunnelAttachment attachment = AttachTunnel(ssl, peer);
   if (attachment.refused)
   {
      CloseFailedSetup(context, ssl, s);
      s_setupCount--;
      return;
   }
   BackgroundSocketPollerHandle *poller = AssignPoller(peer.toString());
   auto tunnel = std::make_shared<InboundAgentTunnel>(context, ssl, s, peer, attachment.nodeId, attachment.zoneUIN, attachment.certificate,
                                                      poller);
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
