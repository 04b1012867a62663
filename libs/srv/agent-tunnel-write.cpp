// The write path of an agent tunnel: every message goes out in one piece
// under the write lock, so messages of several threads never interleave.
// A write that gives up may leave half a message in the stream, after which
// no write can succeed: the tunnel then shuts down, and its socket poller
// sees the end.
#include "ovsrv-agent-tunnel.h"

#include <ovcp-codes.h>
#include <ovlog.h>
#include <ovopenssl.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

bool AgentTunnel::sendMessage(const OVCPMessage &msg)
{
   if (m_state == AGENT_TUNNEL_STATE_SHUTDOWN)
      return false;
   if (ovlog_is_object_debug_enabled(L"agent.tunnel", m_id, 6))
   {
      wchar_t name[64];
      debugPrintf(6, L"Sending message %ls (%u)", OVCPMessageCodeName(msg.getCode(), name), msg.getId());
   }
   OVCP_MESSAGE *data = msg.serialize(true);
   size_t size = ntohl(data->size);
   bool success = (sslWrite(data, size) == static_cast<int>(size));
   MemFree(data);
   return success;
}

int AgentTunnel::sslWrite(const void *data, size_t size)
{
   LockGuardT<Mutex> writeLock(m_writeLock);
   while (true)
   {
      m_sslLock.lock();
      ERR_clear_error();
      int bytes = SSL_write(m_ssl, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      if (bytes > 0)
      {
         m_sslLock.unlock();
         return bytes;
      }
      int error = SSL_get_error(m_ssl, bytes);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
      {
         m_sslLock.unlock();
         bool ready = (error == SSL_ERROR_WANT_READ) ? SocketCanRead(m_socket, 10000) : SocketCanWrite(m_socket, 10000);
         if (ready)
            continue;
         shutdown();
         return bytes;
      }
      debugPrintf(7, L"SSL_write error (bytes=%d ssl_err=%d socket_err=%d)", bytes, error, errno);
      if (error == SSL_ERROR_SSL)
         LogOpenSSLErrorStack(7);
      m_sslLock.unlock();
      shutdown();
      return bytes;
   }
}

ssize_t AgentTunnel::sendChannelData(uint32_t channelId, const void *data, size_t size)
{
   OVCP_MESSAGE *msg = CreateRawOVCPMessage(CMD_CHANNEL_DATA, channelId, 0, data, size);
   size_t messageSize = ntohl(msg->size);
   int bytes = sslWrite(msg, messageSize);
   MemFree(msg);
   return (bytes == static_cast<int>(messageSize)) ? static_cast<ssize_t>(size) : bytes;
}
