// An agent connection's life: creation with its secrets, disconnect and
// destruction, and the shared pieces (channel, encryption context, debug
// output) that every aspect of the link uses.
#include "agent-receiver.h"
#include "ovsrv-agent-connection.h"
#include "ovsrv-agent-tunnel.h"

#include <ovlog.h>
#include <ovsecret.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

#include <cstdarg>

static std::atomic<uint32_t> s_agentConnectionDebugId{0};

AgentConnection::AgentConnection(const InetAddress &address, uint16_t port, const wchar_t *secret, bool allowCompression)
    : m_debugId(++s_agentConnectionDebugId), m_address(address), m_encryptionPolicy(GetAgentDEP()), m_port(port),
      m_allowCompression(allowCompression)
{
   setSecret(m_sharedSecret, secret);
   // The server creates connections all the time; the address text only when it is written.
   if (ovlog_is_object_debug_enabled(L"agent.conn", m_debugId, 5))
      debugPrintf(5, L"New connection created (address=%ls port=%u compression=%ls)", m_address.toString().cstr(), m_port,
                  m_allowCompression ? L"allowed" : L"forbidden");
}

AgentConnection::~AgentConnection()
{
   if (!IsServerFlagSet(AF_SHUTDOWN))
      debugPrintf(7, L"AgentConnection destructor called (this=%p)", this);
   detachReceiver();
   endDownload(false);
   delete m_streamDecompressor;
   if (m_channel != nullptr)
      m_channel->shutdown();
   explicit_bzero(m_sharedSecret, sizeof(m_sharedSecret));
   explicit_bzero(m_proxySecret, sizeof(m_proxySecret));
}

// The secret is decrypted before it is cut to the buffer: its encrypted
// form is much longer than the secret itself.
void AgentConnection::setSecret(uint8_t *buffer, const wchar_t *secret)
{
   explicit_bzero(buffer, AGENT_SECRET_BUFFER_SIZE);
   if ((secret == nullptr) || (*secret == 0))
      return;
   char *text = UTF8StringFromWideString(secret);
   size_t length = strlen(text);
   DecryptPasswordA(AgentSecretLogin(), text, text, length + 1);
   length = strlen(text);
   memcpy(buffer, text, std::min(length, static_cast<size_t>(AGENT_SECRET_BUFFER_SIZE - 1)));
   explicit_bzero(text, length);
   MemFree(text);
}

void AgentConnection::setSharedSecret(const wchar_t *secret)
{
   setSecret(m_sharedSecret, secret);
}

void AgentConnection::setProxy(const InetAddress &address, uint16_t port, const wchar_t *secret)
{
   m_proxyAddress = address;
   m_proxyPort = port;
   setSecret(m_proxySecret, secret);
   m_useProxy = true;
   debugPrintf(5, L"New proxy settings: address=%ls port=%u", m_proxyAddress.toString().cstr(), m_proxyPort);
}

bool AgentConnection::isLinkConfidential()
{
   if (acquireEncryptionContext() != nullptr)
      return true;
   if (m_address.isLoopback() && (!m_useProxy || m_proxyAddress.isLoopback()))
      return true;
   // The agent's own tunnel is TLS to the agent; a proxy's tunnel ends at the proxy.
   return !m_useProxy && (std::dynamic_pointer_cast<AgentTunnelCommChannel>(acquireChannel()) != nullptr);
}

bool AgentConnection::canCarryPassword(const wchar_t *password, const wchar_t *requestName)
{
   if ((password == nullptr) || (*password == 0) || isLinkConfidential())
      return true;
   ovlog_write_tag(OVLOG_WARNING, L"agent.conn",
                   L"%ls to agent at %ls refused: the link is not encrypted and the request carries a password", requestName,
                   m_address.toString().cstr());
   return false;
}

void AgentConnection::debugPrintf(int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag_object2(L"agent.conn", m_debugId, level, format, args);
   va_end(args);
}

std::shared_ptr<AbstractCommChannel> AgentConnection::acquireChannel()
{
   LockGuard lock(m_mutex);
   return m_channel;
}

std::shared_ptr<OVCPEncryptionContext> AgentConnection::acquireEncryptionContext()
{
   LockGuard lock(m_mutex);
   return (m_receiver != nullptr) ? m_receiver->getEncryptionContext() : nullptr;
}

void AgentConnection::disconnect()
{
   debugPrintf(6, L"disconnect() called");
   m_mutex.lock();
   m_connected = false;
   endDownload(false);
   if (m_channel != nullptr)
   {
      m_channel->shutdown();
      m_channel.reset();
   }
   m_mutex.unlock();
   debugPrintf(6, L"Disconnect completed");
}

void AgentConnection::detachReceiver()
{
   LockGuard lock(m_mutex);
   if (m_receiver != nullptr)
   {
      m_receiver->detach();
      m_receiver.reset();
   }
}

void AgentConnection::closeChannel()
{
   LockGuard lock(m_mutex);
   if (m_channel != nullptr)
   {
      m_channel->shutdown();
      m_channel->close();
      m_channel.reset();
   }
}
