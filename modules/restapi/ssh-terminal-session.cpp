// An SSH terminal session's life: terminal output queued from the agent
// side, the attach that starts its threads, the client's keys and resize
// messages, the output thread's frames and the one close.
#include "ssh-terminal-session.h"
#include "restapi.h"

#include <ovcore-security-audit.h>

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrv-agent-errors.h>
#include <ovbytestream.h>
#include <ovtext.h>

#include <jansson.h>
#include <microhttpd.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#define DEBUG_TAG L"restapi.ssh"

namespace
{
constexpr uint16_t TERMINAL_CLOSE_NORMAL = 1000;
constexpr size_t TERMINAL_INPUT_BUFFER_SIZE = 8192;
// Opcodes of the client's messages.
constexpr uint8_t TERMINAL_FRAME_TEXT = 1;
constexpr uint8_t TERMINAL_FRAME_BINARY = 2;
constexpr uint8_t TERMINAL_FRAME_CLOSE = 8;
constexpr auto TERMINAL_KEEP_ALIVE_INTERVAL = std::chrono::milliseconds(30000);
const char TERMINAL_CONNECTED_MESSAGE[] = "{\"type\":\"connected\"}";
} // namespace

bool SshTerminalWebSocketSession::isValidTerminalSize(int64_t columns, int64_t rows)
{
   const int64_t maxSize = 1024;
   return (columns >= 1) && (columns <= maxSize) && (rows >= 1) && (rows <= maxSize);
}

SshTerminalWebSocketSession::SshTerminalWebSocketSession(std::shared_ptr<AgentConnectionEx> agentConnection, uint32_t nodeId,
                                                         uint32_t userId, const wchar_t *workstation)
    : m_agentConnection(std::move(agentConnection)), m_nodeId(nodeId), m_userId(userId), m_creationTime(WebSocketTokensNow())
{
   wcslcpy(m_workstation, (workstation != nullptr) ? workstation : L"", 64);
   m_agentConnection->setTcpProxyCallback(this);
}

SshTerminalWebSocketSession::~SshTerminalWebSocketSession()
{
   bool pending;
   uint32_t channelId;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      pending = !m_attached && !m_closed;
      channelId = m_channelId;
   }
   // Only the registry destroys a session that was never attached: its
   // token expired, at a connection attempt or at the clean-up.
   if (pending && (channelId != 0))
      ovlog_debug_tag(DEBUG_TAG, 5, L"Closing SSH terminal session with expired token (channel %u)", channelId);
   close();
   m_agentConnection->setTcpProxyCallback(nullptr);
   // The connection was made for this session alone.
   m_agentConnection->disconnect();
}

SSHChannelDataHandler SshTerminalWebSocketSession::channelDataHandler()
{
   // The session outlives the handler: close removes it from the
   // connection, waiting for a call in progress, before destruction.
   return [this](const uint8_t *data, size_t size, bool errorIndicator) { onChannelData(data, size, errorIndicator); };
}

void SshTerminalWebSocketSession::setChannelId(uint32_t channelId)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_channelId = channelId;
}

void SshTerminalWebSocketSession::wakeOutput()
{
   m_wakeupPending = true;
   m_wakeup.notify_one();
}

void SshTerminalWebSocketSession::setCloseReason(const char *reason)
{
   if (m_closeReason == nullptr)
      m_closeReason = reason;
}

void SshTerminalWebSocketSession::onChannelData(const uint8_t *data, size_t size, bool errorIndicator)
{
   std::lock_guard<std::mutex> guard(m_lock);
   if (size == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u closed by remote side (%hs)", m_channelId, errorIndicator ? "error" : "normal");
      m_remoteClosed = true;
      if (m_closed)
         return;
      setCloseReason(errorIndicator ? "error" : "normal");
      if (m_attached)
         wakeOutput();
      return;
   }
   if (m_closed || (m_closeReason != nullptr))
      return;
   if (size <= OUTPUT_QUEUE_LIMIT - m_outputQueue.size())
   {
      m_outputQueue.append(reinterpret_cast<const char *>(data), size);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SSH terminal channel %u: output queue limit exceeded (client is not reading), closing session",
                      m_channelId);
      std::string().swap(m_outputQueue);
      m_closeReason = "overflow";
      // Not a write: it ends the output thread's blocked send and the
      // reader's read, and the reader then ends the session.
      if (m_attached)
         shutdown(m_socket, SHUT_RDWR);
   }
   if (m_attached)
      wakeOutput();
}

void SshTerminalWebSocketSession::onTcpProxyAgentDisconnect(AgentConnectionEx *)
{
   std::lock_guard<std::mutex> guard(m_lock);
   ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u: agent disconnected", m_channelId);
   if (m_closed || (m_closeReason != nullptr))
      return;
   m_closeReason = "agent_disconnect";
   if (m_attached)
      wakeOutput();
}

void SshTerminalWebSocketSession::attach(SOCKET socket, MHD_UpgradeResponseHandle *handle)
{
   uint32_t channelId;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_socket = socket;
      m_upgradeHandle = handle;
      m_attached = true;
      channelId = m_channelId;
   }
   try
   {
      m_outputThread = std::thread(&SshTerminalWebSocketSession::runOutput, this);
   }
   catch (const std::system_error &)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SSH terminal channel %u: cannot start output thread, closing session", channelId);
      delete this;
      return;
   }
   {
      std::lock_guard<std::mutex> guard(m_lock);
      wakeOutput();
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"SSH terminal WebSocket session started (node %u, channel %u, user %u)", m_nodeId, channelId, m_userId);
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
      // Nothing else would ever end the session.
      ovlog_debug_tag(DEBUG_TAG, 4, L"SSH terminal channel %u: cannot start reader thread, closing session", channelId);
      delete this;
   }
}

void SshTerminalWebSocketSession::readLoop()
{
   while (!IsShutdownInProgress())
   {
      // The wait is bounded only so that a process shutdown is noticed.
      pollfd p = {m_socket, POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(TERMINAL_KEEP_ALIVE_INTERVAL.count()));
      if ((ready == 0) || ((ready < 0) && (errno == EINTR)))
         continue;
      ByteStream payload(TERMINAL_INPUT_BUFFER_SIZE);
      uint8_t frameType = 0;
      // Pings and the client's close frame are answered inside.
      if ((ready < 0) || !ReadWebsocketFrame(m_socket, &payload, &frameType, INFINITE, WEBSOCKET_MAX_MESSAGE_SIZE, &m_socketWriteLock))
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u: WebSocket read error or socket shutdown", m_channelId);
         break;
      }
      if (frameType == TERMINAL_FRAME_CLOSE)
      {
         {
            std::lock_guard<std::mutex> guard(m_lock);
            m_clientCloseAnswered = true;
         }
         ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u: received close frame", m_channelId);
         break;
      }
      if (frameType == TERMINAL_FRAME_TEXT)
      {
         processControlMessage(reinterpret_cast<const char *>(payload.buffer()), payload.size());
      }
      else if (frameType == TERMINAL_FRAME_BINARY)
      {
         if (!m_agentConnection->isConnected())
         {
            ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u: agent disconnected", m_channelId);
            break;
         }
         if (payload.size() > 0)
            m_agentConnection->sendSSHChannelData(m_channelId, payload.buffer(), payload.size());
      }
   }
   close();
}

void SshTerminalWebSocketSession::processControlMessage(const char *text, size_t length)
{
   json_error_t error;
   json_t *message = json_loadb(text, length, 0, &error);
   if (message == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"SSH terminal channel %u: invalid control message (%hs)", m_channelId, error.text);
      return;
   }
   const char *type = json_string_value(json_object_get(message, "type"));
   if ((type == nullptr) || (strcmp(type, "resize") != 0))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"SSH terminal channel %u: unknown control message type \"%hs\"", m_channelId,
                      (type != nullptr) ? type : "");
      json_decref(message);
      return;
   }
   int64_t columns = GetJsonInteger(message, "columns");
   int64_t rows = GetJsonInteger(message, "rows");
   json_decref(message);
   if (!isValidTerminalSize(columns, rows))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u: invalid terminal size %lldx%lld in resize request", m_channelId,
                      static_cast<long long>(columns), static_cast<long long>(rows));
      return;
   }
   uint32_t rcc = m_agentConnection->resizeSSHChannel(m_channelId, static_cast<int>(columns), static_cast<int>(rows));
   ovlog_debug_tag(DEBUG_TAG, 6, L"SSH terminal channel %u resized to %dx%d (%ls)", m_channelId, static_cast<int>(columns),
                   static_cast<int>(rows), AgentErrorCodeToText(rcc));
}

bool SshTerminalWebSocketSession::waitForWakeup(std::chrono::steady_clock::time_point keepAliveDue)
{
   std::unique_lock<std::mutex> guard(m_lock);
   if (!m_wakeup.wait_until(guard, keepAliveDue, [this] { return m_wakeupPending; }))
      return false;
   m_wakeupPending = false;
   return true;
}

// The keep-alive of the agent link goes from here rather than from the
// reader: the frame reader answers a client's pings itself and may wait
// inside for the message after them for as long as the client is idle.
void SshTerminalWebSocketSession::runOutput()
{
   {
      std::lock_guard<std::mutex> guard(m_socketWriteLock);
      SendWebsocketFrame(m_socket, TERMINAL_CONNECTED_MESSAGE, sizeof(TERMINAL_CONNECTED_MESSAGE) - 1);
   }
   auto keepAliveDue = std::chrono::steady_clock::now() + TERMINAL_KEEP_ALIVE_INTERVAL;
   while (true)
   {
      if (!waitForWakeup(keepAliveDue))
      {
         m_agentConnection->nop();
         keepAliveDue = std::chrono::steady_clock::now() + TERMINAL_KEEP_ALIVE_INTERVAL;
         continue;
      }
      std::string output;
      bool closed, clientCloseAnswered;
      const char *closeReason;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         output.swap(m_outputQueue);
         closed = m_closed;
         closeReason = m_closeReason;
         clientCloseAnswered = m_clientCloseAnswered;
      }
      // After the answer to the client's close frame nothing may be sent.
      if (clientCloseAnswered)
         return;
      std::lock_guard<std::mutex> writeGuard(m_socketWriteLock);
      if (!output.empty())
         SendWebsocketBinaryFrame(m_socket, output.data(), output.size());
      if (closeReason != nullptr)
      {
         char message[128];
         int length = snprintf(message, sizeof(message), "{\"type\":\"close\",\"reason\":\"%s\"}", closeReason);
         SendWebsocketFrame(m_socket, message, static_cast<size_t>(length));
         SendWebsocketCloseFrame(m_socket, TERMINAL_CLOSE_NORMAL);
         shutdown(m_socket, SHUT_RDWR);
         return;
      }
      if (closed)
      {
         SendWebsocketCloseFrame(m_socket, TERMINAL_CLOSE_NORMAL);
         return;
      }
   }
}

void SshTerminalWebSocketSession::close()
{
   bool attached, remoteClosed;
   uint32_t channelId;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_closed)
         return;
      m_closed = true;
      attached = m_attached;
      remoteClosed = m_remoteClosed;
      channelId = m_channelId;
      if (attached)
         wakeOutput();
   }
   if (channelId != 0)
   {
      // Both wait for a data callback in progress, so none runs once they return.
      if (!remoteClosed)
         m_agentConnection->closeSSHChannel(channelId);
      else
         m_agentConnection->removeSSHChannelDataHandler(channelId);
   }
   m_agentConnection->setTcpProxyCallback(nullptr);
   if (m_outputThread.joinable())
      m_outputThread.join();
   if (m_upgradeHandle != nullptr)
   {
      MHD_upgrade_action(m_upgradeHandle, MHD_UPGRADE_ACTION_CLOSE);
      m_upgradeHandle = nullptr;
   }
   if (attached)
      WriteAuditLog(L"SYSCFG", true, m_userId, m_workstation, 0, m_nodeId, L"Closed SSH terminal session (agent channel %u)", channelId);
   ovlog_debug_tag(DEBUG_TAG, 5, L"SSH terminal channel %u closed", channelId);
}
