// The agent tunnel's life: construction, start, shutdown, final closure and
// destruction, and its per-tunnel debug output.
#include "ovsrv-agent-tunnel.h"

#include <ovcp-tls-receiver.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <openssl/ssl.h>

#include <cstdarg>
#include <ctime>

#define DEBUG_TAG L"agent.tunnel"

static std::atomic<uint32_t> s_nextTunnelId{0};

AgentTunnel::AgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId, int32_t zoneUIN,
                         BackgroundSocketPollerHandle *poller)
    : m_id(++s_nextTunnelId), m_address(address), m_socket(socket), m_socketPoller(poller), m_context(context), m_ssl(ssl),
      m_nodeId(nodeId), m_zoneUIN(zoneUIN), m_connectionTime(time(nullptr))
{
   swprintf(m_threadPoolKey, sizeof(m_threadPoolKey) / sizeof(wchar_t), L"TN%u", m_id);
}

AgentTunnel::~AgentTunnel()
{
   shutdown();
   SSL_free(m_ssl);
   SSL_CTX_free(m_context);
   if (m_socket != INVALID_SOCKET)
      closesocket(m_socket);
   for (wchar_t *text :
        {m_certificateSubject, m_certificateIssuer, m_certificateCommonName, m_certificateTemplateId, m_certificateKeyFingerprint,
         m_serialNumber, m_systemName, m_platformName, m_systemInfo, m_agentVersion, m_agentBuildTag})
      MemFree(text);
   delete m_messageReceiver;
   if (m_socketPoller != nullptr)
      m_socketPoller->usageCount--;
   debugPrintf(4, L"Tunnel destroyed");
}

bool AgentTunnel::processCustomMessage(OVCPMessage *msg)
{
   return false;
}

void AgentTunnel::onSetupComplete() {}

void AgentTunnel::onTunnelClose() {}

void AgentTunnel::start()
{
   debugPrintf(4, L"Tunnel started");
   // The poller's thread must never block inside a TLS read while it holds the session lock.
   SetSocketNonBlocking(m_socket);
   // One socket read then brings in several records instead of a header and a body each.
   SSL_set_read_ahead(m_ssl, 1);
   m_messageReceiver = new TlsMessageReceiver(m_socket, m_ssl, &m_sslLock, 4096, 0x10000000);
   // Both ends of a tunnel compress from its first message on.
   m_messageReceiver->acceptCompressedMessages(true);
   watchSocket();
}

void AgentTunnel::shutdown()
{
   if (m_socket != INVALID_SOCKET)
      ::shutdown(m_socket, SHUT_RDWR);
   m_state = AGENT_TUNNEL_STATE_SHUTDOWN;
   debugPrintf(4, L"Tunnel shutdown");
}

void AgentTunnel::finalize()
{
   m_state = AGENT_TUNNEL_STATE_SHUTDOWN;
   m_queue.releaseWaiters();
   onTunnelClose();

   m_channelLock.lock();
   for (auto &entry : m_channels)
   {
      entry.second->shutdown();
      entry.second->detachTunnel();
   }
   m_channels.clear();
   m_channelLock.unlock();

   debugPrintf(4, L"Tunnel closure completed");
}

int AgentTunnel::getChannelCount() const
{
   LockGuardT<Mutex> lock(m_channelLock);
   return static_cast<int>(m_channels.size());
}

void AgentTunnel::debugPrintf(int level, const wchar_t *format, ...) const
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag_object2(DEBUG_TAG, m_id, level, format, args);
   va_end(args);
}
