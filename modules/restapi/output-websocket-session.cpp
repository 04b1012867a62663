// An output session's life: entered under a token, attached by the
// client's upgrade, read by a thread of its own, and the messages the run
// sends until its final one.
#include "output-websocket-session.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <microhttpd.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace
{
constexpr uint16_t CLOSE_NORMAL = 1000;
constexpr size_t READ_BUFFER_SIZE = 8192;
} // namespace

// What the registry holds of an output session while its token waits: the
// upgrade attaches the session; a token dropped unused (expired, withdrawn)
// tells the waiting run to give up.
class PendingOutputSession : public WebSocketSession
{
 public:
   explicit PendingOutputSession(std::shared_ptr<OutputWebSocketSession> session) : m_session(std::move(session)) {}
   ~PendingOutputSession() override
   {
      if (m_session != nullptr)
         m_session->abandon();
   }

   void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle) override
   {
      std::shared_ptr<OutputWebSocketSession> session = std::move(m_session);
      delete this;
      session->attach(socket, handle);
   }

 private:
   std::shared_ptr<OutputWebSocketSession> m_session;
};

uuid OutputWebSocketSession::enter(const std::shared_ptr<OutputWebSocketSession> &session, WebSocketSessionRegistry &registry)
{
   // Only the run reads the token, and only after this returns.
   session->m_token = registry.add(std::make_unique<PendingOutputSession>(session), WebSocketTokensNow());
   return session->m_token;
}

bool OutputWebSocketSession::waitForConnection(WebSocketSessionRegistry &registry)
{
   auto settled = [this] { return m_connected || m_abandoned; };
   {
      std::unique_lock<std::mutex> guard(m_stateLock);
      if (m_stateChanged.wait_for(guard, std::chrono::milliseconds(CONNECTION_WAIT_MS), settled))
         return m_connected;
   }
   std::unique_ptr<WebSocketSession> pending;
   if (registry.take(m_token, WebSocketTokensNow(), &pending) != SessionTakeResult::NotFound)
      return false;
   // The client's upgrade has the token and is attaching.
   std::unique_lock<std::mutex> guard(m_stateLock);
   m_stateChanged.wait(guard, settled);
   return m_connected;
}

void OutputWebSocketSession::abandon()
{
   std::lock_guard<std::mutex> guard(m_stateLock);
   m_abandoned = true;
   m_stateChanged.notify_all();
}

void OutputWebSocketSession::attach(SOCKET socket, MHD_UpgradeResponseHandle *handle)
{
   {
      std::lock_guard<std::mutex> guard(m_sendLock);
      m_socket = socket;
      m_upgradeHandle = handle;
   }
   ovlog_debug_tag(m_debugTag, 4, L"%ls WebSocket connection established", m_kindName);
   try
   {
      std::thread(&OutputWebSocketSession::readClientMessages, shared_from_this()).detach();
   }
   catch (const std::system_error &)
   {
      // No reader: the run finds the client gone, and the connection ends here.
      {
         std::lock_guard<std::mutex> guard(m_sendLock);
         m_disconnected = true;
      }
      MHD_upgrade_action(handle, MHD_UPGRADE_ACTION_CLOSE);
   }
   {
      std::lock_guard<std::mutex> guard(m_stateLock);
      m_connected = true;
      m_stateChanged.notify_all();
   }
   ovlog_debug_tag(m_debugTag, 5, L"%ls WebSocket session started", m_kindName);
}

void OutputWebSocketSession::readClientMessages()
{
   const wchar_t *reason;
   bool closeAnswered = false;
   while (true)
   {
      ByteStream payload(READ_BUFFER_SIZE);
      uint8_t frameType = 0;
      // Pings are answered inside, under the send lock.
      if (!ReadWebsocketFrame(m_socket, &payload, &frameType, INFINITE, WEBSOCKET_MAX_MESSAGE_SIZE, &m_sendLock))
      {
         reason = L"read error or connection closed";
         break;
      }
      if (frameType == 8)
      {
         reason = L"received close frame";
         closeAnswered = true;
         break;
      }
      if (frameType == 1)
         onTextMessage(reinterpret_cast<const char *>(payload.buffer()), payload.size());
   }
   ovlog_debug_tag(m_debugTag, 5, L"%ls WebSocket: %ls", m_kindName, reason);
   {
      std::lock_guard<std::mutex> guard(m_sendLock);
      if (!m_closed && !closeAnswered)
         SendWebsocketCloseFrame(m_socket, CLOSE_NORMAL);
      m_disconnected = true;
   }
   onClientGone();
   MHD_upgrade_action(m_upgradeHandle, MHD_UPGRADE_ACTION_CLOSE);
   ovlog_debug_tag(m_debugTag, 5, L"%ls WebSocket session closed", m_kindName);
}

bool OutputWebSocketSession::isClientGone() const
{
   std::lock_guard<std::mutex> guard(m_sendLock);
   return m_disconnected;
}

void OutputWebSocketSession::sendFrame(const char *text, size_t length)
{
   std::lock_guard<std::mutex> guard(m_sendLock);
   if ((m_socket != INVALID_SOCKET) && !m_closed && !m_disconnected)
      SendWebsocketFrame(m_socket, text, length);
}

void OutputWebSocketSession::sendMessage(json_t *message)
{
   char *text = json_dumps(message, 0);
   json_decref(message);
   if (text == nullptr)
      return;
   sendFrame(text, strlen(text));
   free(text);
}

void OutputWebSocketSession::closeConnection()
{
   std::lock_guard<std::mutex> guard(m_sendLock);
   if ((m_socket != INVALID_SOCKET) && !m_closed && !m_disconnected)
   {
      SendWebsocketCloseFrame(m_socket, CLOSE_NORMAL);
      // The reader's read ends, and with it the connection.
      shutdown(m_socket, SHUT_RDWR);
   }
   m_closed = true;
}

void OutputWebSocketSession::sendFinalMessage(json_t *message)
{
   sendMessage(message);
   closeConnection();
}

namespace
{
json_t *TextOrNull(const wchar_t *text)
{
   return (text != nullptr) ? json_string_w(text) : json_null();
}
} // namespace

void OutputWebSocketSession::sendOutput(const wchar_t *text)
{
   sendMessage(json_pack("{ssso}", "type", "output", "data", TextOrNull(text)));
}

void OutputWebSocketSession::sendOutput(const char *utf8, size_t length)
{
   // Bytes that are no UTF-8 are replaced rather than dropped with the chunk.
   wchar_t *text = WideStringFromUTF8String(std::string(utf8, length).c_str());
   sendOutput(text);
   MemFree(text);
}

void OutputWebSocketSession::sendResult(const wchar_t *text)
{
   sendMessage(json_pack("{ssso}", "type", "result", "data", TextOrNull(text)));
}

void OutputWebSocketSession::sendCompleted()
{
   sendFinalMessage(json_pack("{ss}", "type", "completed"));
}

void OutputWebSocketSession::sendError(const wchar_t *text)
{
   sendFinalMessage(json_pack("{ssso}", "type", "error", "message", TextOrNull(text)));
}
