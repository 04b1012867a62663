// The interactive server console of a web client: a session created by an
// authenticated request waits in g_serverConsoleSessions under a one-time
// token; the client's WebSocket takes it out, and from then on the
// session's own reader thread runs the client's commands one at a time,
// sending what they print as output messages, and destroys the session
// when the client, "EXIT", "DOWN", a lost right or the server's shutdown
// ends it.
//
// Thread-safety: command output may come from any thread that writes to the
// console. The send lock only serialises frames on the socket (pongs
// included); the closed flag is read without it, and no other lock is held
// while a frame goes out. The close lock makes closing happen once.
#pragma once

#include "websocket-session-registry.h"

#include <ovsrvconsole.h>
#include <ovstring.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class ServerConsoleWebSocketSession : public ServerConsole, public WebSocketSession
{
 public:
   ServerConsoleWebSocketSession(uint32_t userId, const wchar_t *loginName);
   ServerConsoleWebSocketSession(const ServerConsoleWebSocketSession &) = delete;
   ServerConsoleWebSocketSession &operator=(const ServerConsoleWebSocketSession &) = delete;

   void write(const wchar_t *text) override;
   void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle) override;

 private:
   void sendText(const char *utf8);
   // {"type": type, member: text or null}.
   void sendTypedMessage(const char *type, const char *member, const wchar_t *text);
   // Whether the session goes on.
   bool processCommand(const String &command);
   bool holdsConsoleRight();
   void readCommands();
   // Whether the session goes on.
   bool processTextMessage(const char *text, size_t length);
   // The close frame is left out when the client's close was answered
   // already or the connection failed.
   void close(bool sendCloseFrame);

   SOCKET m_socket = INVALID_SOCKET;
   MHD_UpgradeResponseHandle *m_upgradeHandle = nullptr;
   std::mutex m_sendLock;
   std::atomic<bool> m_closed{false};
   std::mutex m_closeLock;
   const uint32_t m_userId;
   wchar_t m_loginName[64];
};
