// Opening an outbound tunnel: TCP, TLS as client, the agent's certificate
// and its fingerprint, then the agent's setup message.
#include "agent-poller-pool.h"
#include "outbound-tunnel-map.h"

#include <ovlog.h>
#include <ovsocket.h>
#include <ovthreadpool.h>
#include <ovtls-handshake.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

#define DEBUG_TAG L"agent.tunnel"
#define CONNECT_TIMEOUT 10000
#define HANDSHAKE_TIMEOUT 10000
#define SETUP_TIMEOUT 10000
#define SHUTDOWN_WAIT 5000

// The TLS session of a fresh TCP connection, handshake done and the agent's
// certificate checked against the expected fingerprint. Null on failure
// (context and socket are then the caller's to free).
static SSL *OpenTLSSession(SSL_CTX *context, SOCKET s, const uint8_t *expectedFingerprint, uint8_t *fingerprint,
                           AgentTunnelEstablishmentStatus *status, const wchar_t *prefix)
{
   SSL *ssl = SSL_new(context);
   if (ssl == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: cannot create SSL object", prefix);
      return nullptr;
   }
   SSL_set_connect_state(ssl);
   SSL_set_fd(ssl, s);
   // The socket stays non-blocking for the tunnel.
   if (PerformTLSHandshake(ssl, s, HANDSHAKE_TIMEOUT, DEBUG_TAG, 5, prefix, nullptr, 0) != 0)
   {
      SSL_free(ssl);
      return nullptr;
   }

   X509 *certificate = SSL_get1_peer_certificate(ssl);
   if (certificate == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: agent certificate not provided", prefix);
      SSL_free(ssl);
      return nullptr;
   }
   uint8_t actual[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   bool digested = (X509_digest(certificate, EVP_sha256(), actual, &size) == 1) && (size == AGENT_CERTIFICATE_FINGERPRINT_SIZE);
   X509_free(certificate);
   if (!digested)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: cannot calculate agent certificate fingerprint", prefix);
      SSL_free(ssl);
      return nullptr;
   }
   if (fingerprint != nullptr)
      memcpy(fingerprint, actual, AGENT_CERTIFICATE_FINGERPRINT_SIZE);
   if ((expectedFingerprint != nullptr) && (CRYPTO_memcmp(expectedFingerprint, actual, AGENT_CERTIFICATE_FINGERPRINT_SIZE) != 0))
   {
      *status = ATES_FINGERPRINT_MISMATCH;
      ovlog_debug_tag(DEBUG_TAG, 3, L"%ls: agent certificate fingerprint mismatch", prefix);
      SSL_free(ssl);
      return nullptr;
   }
   return ssl;
}

static SSL_CTX *CreateTLSContext(bool (*contextSetup)(SSL_CTX *), const wchar_t *prefix)
{
   SSL_CTX *context = SSL_CTX_new(TLS_method());
   if (context == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: cannot create TLS context", prefix);
      return nullptr;
   }
   SSL_CTX_set_options(context, SSL_OP_NO_SSLv3 | SSL_OP_NO_COMPRESSION);
   if ((contextSetup != nullptr) && !contextSetup(context))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: cannot configure TLS context", prefix);
      SSL_CTX_free(context);
      return nullptr;
   }
   return context;
}

std::shared_ptr<OutboundAgentTunnel> OutboundAgentTunnel::establish(const InetAddress &address, uint16_t port, uint32_t nodeId,
                                                                    int32_t zoneUIN, const uint8_t *expectedFingerprint,
                                                                    uint8_t *fingerprint, AgentTunnelEstablishmentStatus *status,
                                                                    bool (*contextSetup)(SSL_CTX *), CloseCallback onClose)
{
   AgentTunnelEstablishmentStatus localStatus;
   if (status == nullptr)
      status = &localStatus;
   StringBuffer prefix(L"EstablishOutboundTunnel(");
   prefix.append(address.toString());
   prefix.append(L")");

   *status = ATES_CONNECT_FAILED;
   SOCKET s = ConnectToHost(address, port, CONNECT_TIMEOUT);
   if (s == INVALID_SOCKET)
   {
      wchar_t error[256];
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls: cannot establish connection (%ls)", prefix.cstr(), GetLastSocketErrorText(error, 256));
      return nullptr;
   }

   *status = ATES_TLS_FAILED;
   SSL_CTX *context = CreateTLSContext(contextSetup, prefix);
   SSL *ssl = (context != nullptr) ? OpenTLSSession(context, s, expectedFingerprint, fingerprint, status, prefix) : nullptr;
   if (ssl == nullptr)
   {
      SSL_CTX_free(context);
      closesocket(s);
      return nullptr;
   }

   ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: TLS handshake completed", prefix.cstr());
   auto tunnel = std::make_shared<OutboundAgentTunnel>(context, ssl, s, address, nodeId, zoneUIN, AcquireOutboundTunnelPoller());
   tunnel->m_closeCallback = std::move(onClose);
   KeepOutboundTunnel(tunnel);
   tunnel->start();

   if (!tunnel->m_setupCompleted.wait(SETUP_TIMEOUT))
   {
      *status = ATES_SETUP_TIMEOUT;
      ovlog_debug_tag(DEBUG_TAG, 4, L"%ls: timeout waiting for tunnel setup request from agent", prefix.cstr());
      // Its reception ends at once; waiting for that means that nothing of
      // the failed tunnel runs on the pool once the caller has its answer.
      tunnel->shutdown();
      tunnel->waitForClose(SHUTDOWN_WAIT);
      return nullptr;
   }
   ThreadPoolScheduleRelative(g_agentConnectionThreadPool, OUTBOUND_TUNNEL_KEEPALIVE_INTERVAL, OutboundAgentTunnel::keepaliveTimer, tunnel);
   *status = ATES_SUCCESS;
   ovlog_debug_tag(DEBUG_TAG, 4, L"%ls: outbound tunnel established", prefix.cstr());
   return tunnel;
}
