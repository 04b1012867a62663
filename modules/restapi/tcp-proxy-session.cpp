// A TCP proxy session's life: the agent channel opened, data kept while
// the client has not come, the upgrade that attaches it, the reader that
// relays the client's frames to the agent and the end from either side.
#include "tcp-proxy-session.h"

#include <ovcore-kernel-thread-pools.h>
#include <ovcore-sessions-webapi.h>

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <microhttpd.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#define DEBUG_TAG L"restapi.tcpproxy"

namespace
{
constexpr uint16_t CLOSE_NORMAL = 1000;
constexpr uint16_t CLOSE_POLICY_VIOLATION = 1008;
constexpr int64_t KEEPALIVE_INTERVAL_MS = 30000;
constexpr size_t READ_BUFFER_SIZE = 8192;
} // namespace

TcpProxyWebSocketSession::TcpProxyWebSocketSession(std::shared_ptr<AgentConnectionEx> agentConnection, uint32_t userId,
                                                   bool allowControlMessages)
    : m_agentConnection(std::move(agentConnection)), m_userId(userId), m_allowControlMessages(allowControlMessages),
      m_pendingData(READ_BUFFER_SIZE)
{
   m_agentConnection->setTcpProxyCallback(this);
}

TcpProxyWebSocketSession::~TcpProxyWebSocketSession()
{
   close();
}

uint32_t TcpProxyWebSocketSession::openChannel(const InetAddress &address, uint16_t port)
{
   uint32_t channelId = 0;
   uint32_t rcc = m_agentConnection->setupTcpProxy(address, port, &channelId);
   if (rcc == ERR_SUCCESS)
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      m_channelId = channelId;
   }
   return rcc;
}

const char *TcpProxyWebSocketSession::closeReason(StreamEnd end)
{
   switch (end)
   {
      case StreamEnd::RemoteNormal:
         return "normal";
      case StreamEnd::RemoteError:
         return "error";
      case StreamEnd::AgentLost:
         return "agent_disconnect";
      default:
         return nullptr;
   }
}

void TcpProxyWebSocketSession::attach(SOCKET socket, MHD_UpgradeResponseHandle *handle)
{
   // Held from before the session counts as attached until what was kept
   // is sent, so that data arriving meanwhile follows it.
   std::unique_lock<std::mutex> write(m_writeLock);
   bool refused;
   uint32_t channelId;
   StreamEnd end;
   size_t pendingSize = 0;
   uint8_t *pending = nullptr;
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      refused = m_overflowed || m_closed;
      channelId = m_channelId;
      end = m_streamEnd;
      if (!refused)
      {
         m_socket = socket;
         m_upgradeHandle = handle;
         m_attached = true;
         pending = m_pendingData.takeBuffer(&pendingSize);
      }
   }
   if (refused)
   {
      write.unlock();
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy WebSocket connection rejected: session closed (channel %u)", channelId);
      RejectWebsocketConnection(socket, handle, CLOSE_POLICY_VIOLATION);
      delete this;
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy WebSocket connection established for channel %u", channelId);
   if (m_allowControlMessages)
   {
      char text[256];
      int length = snprintf(text, sizeof(text), "{\"type\":\"connected\",\"channelId\":%u}", channelId);
      SendWebsocketFrame(socket, text, static_cast<size_t>(length));
   }
   if (pendingSize > 0)
      SendWebsocketBinaryFrame(socket, pending, pendingSize);
   MemFree(pending);
   write.unlock();
   ovlog_debug_tag(DEBUG_TAG, 3, L"TCP proxy WebSocket session started (channel %u, user %u)", channelId, m_userId);

   // The stream may have ended before the client came: it gets what was
   // kept, then the end.
   if (end != StreamEnd::None)
      endConnection(end);
   try
   {
      std::thread(
          [this]
          {
             readLoop();
             delete this;
          })
          .detach();
   }
   catch (const std::system_error &)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy channel %u: cannot start reader thread, closing", channelId);
      delete this;
   }
}

void TcpProxyWebSocketSession::readLoop()
{
   const wchar_t *reason = nullptr;
   int64_t nextKeepalive = GetMonotonicClockTime() + KEEPALIVE_INTERVAL_MS;
   while (reason == nullptr)
   {
      if (IsShutdownInProgress())
      {
         reason = L"server shutdown";
         break;
      }
      int64_t now = GetMonotonicClockTime();
      if (now >= nextKeepalive)
      {
         m_agentConnection->nop();
         nextKeepalive = now + KEEPALIVE_INTERVAL_MS;
         continue;
      }
      pollfd p = {m_socket, POLLIN, 0};
      int rc = poll(&p, 1, static_cast<int>(nextKeepalive - now));
      if ((rc < 0) && (errno == EINTR))
         continue;
      if (rc < 0)
      {
         reason = L"WebSocket read error";
         break;
      }
      if (rc == 0)
         continue;

      ByteStream payload(READ_BUFFER_SIZE);
      uint8_t frameType = 0;
      // The frame has begun: no time limit for its arrival. Pings are
      // answered inside.
      if (!ReadWebsocketFrame(m_socket, &payload, &frameType, INFINITE, WEBSOCKET_MAX_MESSAGE_SIZE, &m_writeLock))
         reason = L"WebSocket read error";
      else if (frameType == 8)
      {
         std::lock_guard<std::mutex> guard(m_stateLock);
         // Already answered by the frame reader.
         m_clientClosed = true;
         reason = L"received close frame";
      }
      else if (frameType == 2)
      {
         if (!m_agentConnection->isConnected())
            reason = L"agent disconnected, closing";
         else
            forwardToAgent(payload);
      }
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"TCP proxy channel %u: %ls", m_channelId, reason);
   close();
}

void TcpProxyWebSocketSession::forwardToAgent(const ByteStream &payload)
{
   if (payload.size() == 0)
      return;
   // Taken over by the connection's ordered sender.
   m_agentConnection->postRawMessage(CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, m_channelId, 0, payload.buffer(), payload.size()));
}

void TcpProxyWebSocketSession::sendFrame(const void *data, size_t size, bool binary)
{
   std::lock_guard<std::mutex> write(m_writeLock);
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_connectionEnded)
         return;
   }
   if (binary)
      SendWebsocketBinaryFrame(m_socket, data, size);
   else
      SendWebsocketFrame(m_socket, data, size);
}

void TcpProxyWebSocketSession::endConnection(StreamEnd end)
{
   bool clientClosed;
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_connectionEnded || (m_socket == INVALID_SOCKET))
         return;
      m_connectionEnded = true;
      clientClosed = m_clientClosed;
   }
   {
      std::lock_guard<std::mutex> write(m_writeLock);
      const char *reason = closeReason(end);
      if (m_allowControlMessages && (reason != nullptr))
      {
         char text[128];
         int length = snprintf(text, sizeof(text), "{\"type\":\"close\",\"reason\":\"%s\"}", reason);
         SendWebsocketFrame(m_socket, text, static_cast<size_t>(length));
      }
      if (!clientClosed)
         SendWebsocketCloseFrame(m_socket, CLOSE_NORMAL);
   }
   // The reader's wait ends, and with it the session.
   shutdown(m_socket, SHUT_RDWR);
}

void TcpProxyWebSocketSession::onTcpProxyData(AgentConnectionEx *, uint32_t, const void *data, size_t size, bool errorIndicator)
{
   if (size == 0)
   {
      bool attached;
      StreamEnd end = errorIndicator ? StreamEnd::RemoteError : StreamEnd::RemoteNormal;
      {
         std::lock_guard<std::mutex> guard(m_stateLock);
         if (m_closed || (m_streamEnd != StreamEnd::None))
            return;
         ovlog_debug_tag(DEBUG_TAG, 5, L"TCP proxy channel %u: remote end closed connection (%hs)", m_channelId, closeReason(end));
         m_streamEnd = end;
         m_channelClosed = true;
         attached = m_attached;
      }
      if (attached)
         endConnection(end);
      return;
   }

   bool overflowed = false;
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_closed || m_overflowed || m_connectionEnded || (m_streamEnd != StreamEnd::None))
         return;
      if (!m_attached)
      {
         if (m_pendingData.size() + size <= PENDING_DATA_LIMIT)
         {
            m_pendingData.write(data, size);
            ovlog_debug_tag(DEBUG_TAG, 7, L"TCP proxy channel %u: %u bytes kept until the WebSocket attaches", m_channelId,
                            static_cast<uint32_t>(m_pendingData.size()));
            return;
         }
         ovlog_debug_tag(DEBUG_TAG, 4, L"TCP proxy channel %u: more than %u bytes arrived before the WebSocket attached, closing session",
                         m_channelId, static_cast<uint32_t>(PENDING_DATA_LIMIT));
         m_pendingData.clear();
         m_overflowed = true;
         overflowed = true;
      }
   }
   if (overflowed)
      closeChannelLater();
   else
      sendFrame(data, size, true);
}

void TcpProxyWebSocketSession::onTcpProxyAgentDisconnect(AgentConnectionEx *)
{
   bool attached;
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_closed || (m_streamEnd != StreamEnd::None))
         return;
      ovlog_debug_tag(DEBUG_TAG, 5, L"TCP proxy channel %u: agent disconnected", m_channelId);
      m_streamEnd = StreamEnd::AgentLost;
      m_channelClosed = true;
      attached = m_attached;
   }
   if (attached)
      endConnection(StreamEnd::AgentLost);
}

void TcpProxyWebSocketSession::closeChannelLater()
{
   uint32_t channelId;
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_channelClosed || (m_channelId == 0))
         return;
      m_channelClosed = true;
      channelId = m_channelId;
   }
   std::shared_ptr<AgentConnectionEx> connection = m_agentConnection;
   ThreadPoolExecute(g_mainThreadPool, [connection, channelId] { connection->closeTcpProxy(channelId); });
}

void TcpProxyWebSocketSession::close()
{
   bool attached;
   bool closeChannel;
   uint32_t channelId;
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_closed)
         return;
      m_closed = true;
      attached = m_attached;
      channelId = m_channelId;
      closeChannel = (channelId != 0) && !m_channelClosed;
      m_channelClosed = true;
   }
   if (attached)
      endConnection(StreamEnd::None);
   if (closeChannel)
      m_agentConnection->closeTcpProxy(channelId);
   // Waits for a callback that is running.
   m_agentConnection->setTcpProxyCallback(nullptr);
   if (m_upgradeHandle != nullptr)
   {
      MHD_upgrade_action(m_upgradeHandle, MHD_UPGRADE_ACTION_CLOSE);
      m_upgradeHandle = nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"TCP proxy channel %u closed", channelId);
}
