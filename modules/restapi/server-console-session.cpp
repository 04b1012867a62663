// An interactive console session's life once its client has connected: the
// ready message, the reader that runs each command sent, the messages that
// answer it, and the close.
#include "server-console-session.h"
#include "server-console.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-server-console.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovtext.h>
#include <ovthread.h>

#include <microhttpd.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#define DEBUG_TAG L"restapi.console"

namespace
{
const char *const CONSOLE_READY = R"({"type":"ready"})";
const char *const CONSOLE_INVALID_MESSAGE = R"({"type":"error","message":"Invalid message"})";
const char *const CONSOLE_CLOSED_BY_EXIT = R"({"type":"closed","reason":"exit"})";
const char *const CONSOLE_CLOSED_BY_SHUTDOWN = R"({"type":"closed","reason":"shutdown"})";

constexpr uint16_t CONSOLE_CLOSE_NORMAL = 1000;
constexpr size_t CONSOLE_READ_BUFFER_SIZE = 8192;
// An idle client is waited for in steps this long, so that the server's
// shutdown ends the session without the client's help.
constexpr int CONSOLE_SHUTDOWN_CHECK_INTERVAL_MS = 1000;

enum class ClientInput
{
   None,
   Ready,
   Failed
};

ClientInput WaitForClientInput(SOCKET socket, int timeoutMs)
{
   pollfd p = {socket, POLLIN, 0};
   int rc = poll(&p, 1, timeoutMs);
   if (rc > 0)
      return ClientInput::Ready;
   return ((rc == 0) || (errno == EINTR)) ? ClientInput::None : ClientInput::Failed;
}
} // namespace

ServerConsoleWebSocketSession::ServerConsoleWebSocketSession(uint32_t userId, const wchar_t *loginName)
    : ServerConsole(true), m_userId(userId)
{
   wcslcpy(m_loginName, loginName, 64);
}

void ServerConsoleWebSocketSession::write(const wchar_t *text)
{
   sendTypedMessage("output", "data", text);
}

void ServerConsoleWebSocketSession::sendText(const char *utf8)
{
   std::lock_guard<std::mutex> guard(m_sendLock);
   if ((m_socket != INVALID_SOCKET) && !m_closed)
      SendWebsocketFrame(m_socket, utf8, strlen(utf8));
}

void ServerConsoleWebSocketSession::sendTypedMessage(const char *type, const char *member, const wchar_t *text)
{
   json_t *message = json_object();
   json_object_set_new(message, "type", json_string(type));
   json_object_set_new(message, member, json_string_w(text));
   char *dump = json_dumps(message, 0);
   json_decref(message);
   if (dump == nullptr)
      return;
   sendText(dump);
   free(dump);
}

void ServerConsoleWebSocketSession::attach(SOCKET socket, MHD_UpgradeResponseHandle *handle)
{
   {
      std::lock_guard<std::mutex> guard(m_sendLock);
      m_socket = socket;
      m_upgradeHandle = handle;
   }
   sendText(CONSOLE_READY);
   ovlog_debug_tag(DEBUG_TAG, 3, L"Server console WebSocket session started for user %ls [%u]", m_loginName, m_userId);
   if (ThreadCreate(
           [this]
           {
              readCommands();
              delete this;
           }))
      return;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot start the reader thread of the server console session for user %ls [%u]", m_loginName,
                   m_userId);
   close(true);
   delete this;
}

void ServerConsoleWebSocketSession::readCommands()
{
   while (!m_closed)
   {
      if (IsShutdownInProgress())
      {
         close(true);
         return;
      }
      ClientInput input = WaitForClientInput(m_socket, CONSOLE_SHUTDOWN_CHECK_INTERVAL_MS);
      if (input == ClientInput::None)
         continue;
      ByteStream payload(CONSOLE_READ_BUFFER_SIZE);
      uint8_t frameType = 0;
      // Pings are answered inside, under the send lock.
      if ((input == ClientInput::Failed) ||
          !ReadWebsocketFrame(m_socket, &payload, &frameType, INFINITE, WEBSOCKET_MAX_MESSAGE_SIZE, &m_sendLock))
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"Server console WebSocket session for user %ls [%u]: read error", m_loginName, m_userId);
         close(false);
         return;
      }
      if (frameType == 8)
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"Server console WebSocket session for user %ls [%u]: received close frame", m_loginName, m_userId);
         close(false);
         return;
      }
      if ((frameType == 1) && !processTextMessage(reinterpret_cast<const char *>(payload.buffer()), payload.size()))
      {
         close(true);
         return;
      }
   }
}

bool ServerConsoleWebSocketSession::processTextMessage(const char *text, size_t length)
{
   json_t *message = json_loadb(text, length, 0, nullptr);
   const char *type = json_string_value(json_object_get(message, "type"));
   bool goesOn;
   if ((type != nullptr) && (strcmp(type, "command") == 0))
   {
      goesOn = processCommand(json_object_get_text(message, "command"));
   }
   else
   {
      sendText(CONSOLE_INVALID_MESSAGE);
      sendText(CONSOLE_READY);
      goesOn = true;
   }
   json_decref(message);
   return goesOn;
}

bool ServerConsoleWebSocketSession::holdsConsoleRight()
{
   wchar_t loginName[64];
   uint64_t systemRights = 0;
   uint32_t rcc;
   if (!ValidateUserId(m_userId, loginName, &systemRights, &rcc))
      return false;
   return (m_userId == 0) || ((systemRights & SYSTEM_ACCESS_SERVER_CONSOLE) != 0);
}

bool ServerConsoleWebSocketSession::processCommand(const String &command)
{
   // The right is the user's now, not as it was when the session began.
   if (!holdsConsoleRight())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Server console WebSocket session for user %ls [%u] closed: access denied", m_loginName, m_userId);
      sendTypedMessage("error", "message", L"Access denied");
      return false;
   }
   if (const char *refusal = ConsoleCommandRefusal(command); refusal != nullptr)
   {
      sendTypedMessage("error", "message", String(refusal).cstr());
      sendText(CONSOLE_READY);
      return true;
   }

   ovlog_debug_tag(DEBUG_TAG, 4, L"User %ls [%u] executing console command \"%ls\"", m_loginName, m_userId, command.cstr());
   int result = ProcessConsoleCommand(command.cstr(), this);
   if (result == CONSOLE_SHUTDOWN)
   {
      sendText(CONSOLE_CLOSED_BY_SHUTDOWN);
      close(true);
      StartShutdownFromConsole();
      return false;
   }
   if (result == CONSOLE_CLOSE_SESSION)
   {
      sendText(CONSOLE_CLOSED_BY_EXIT);
      return false;
   }
   sendText(CONSOLE_READY);
   return true;
}

void ServerConsoleWebSocketSession::close(bool sendCloseFrame)
{
   {
      std::lock_guard<std::mutex> guard(m_closeLock);
      if (m_closed)
         return;
      m_closed = true;
   }
   {
      // Taken even without a frame to send: a writer that saw the session
      // open finishes before the connection goes.
      std::lock_guard<std::mutex> guard(m_sendLock);
      if (sendCloseFrame && (m_socket != INVALID_SOCKET))
         SendWebsocketCloseFrame(m_socket, CONSOLE_CLOSE_NORMAL);
   }
   if (m_upgradeHandle != nullptr)
      MHD_upgrade_action(m_upgradeHandle, MHD_UPGRADE_ACTION_CLOSE);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Server console WebSocket session for user %ls [%u] closed", m_loginName, m_userId);
}
