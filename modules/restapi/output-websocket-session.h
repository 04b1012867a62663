// The sessions that stream a run's output to a web client: the request that
// starts the run enters the session under a one-time token and answers at
// once; the run waits for the client's WebSocket, then sends its output,
// its result and its end as JSON text messages, one per frame. Each kind of
// run (object tools, scripts) derives its own session, names its log tag
// and may read what the client sends.
//
// Thread-safety: the upgrade (attach), the run (waits, then sends) and the
// connection's reader thread share a session. The send lock makes every
// frame and every change of the closed and disconnected flags atomic with
// respect to each other; it is held only around a send. The session lives
// as long as the registry, the run or the reader holds it.
#pragma once

#include "websocket-session-registry.h"

#include <jansson.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class OutputWebSocketSession : public std::enable_shared_from_this<OutputWebSocketSession>
{
 public:
   // How long a run waits for its client before it gives up.
   static constexpr uint32_t CONNECTION_WAIT_MS = 30000;

   // Both texts are static: the debug tag and the kind's name that begins
   // its log lines ("Tool output").
   OutputWebSocketSession(const wchar_t *debugTag, const wchar_t *kindName) : m_debugTag(debugTag), m_kindName(kindName) {}
   OutputWebSocketSession(const OutputWebSocketSession &) = delete;
   OutputWebSocketSession &operator=(const OutputWebSocketSession &) = delete;
   virtual ~OutputWebSocketSession() = default;

   // Enters the session into the registry under a new token, which the
   // client's upgrade redeems once.
   static uuid enter(const std::shared_ptr<OutputWebSocketSession> &session, WebSocketSessionRegistry &registry);
   const uuid &token() const { return m_token; }

   // The run's first step: true once the client is attached; false when it
   // did not come within CONNECTION_WAIT_MS (the token is then withdrawn)
   // or its token was dropped unused. Once the client's upgrade has taken
   // the token, the wait goes on until the attach.
   bool waitForConnection(WebSocketSessionRegistry &registry);

   // The message on one line; dropped once the session is closed or the
   // client gone. Each takes over the message.
   void sendMessage(json_t *message);
   // The message, then a close frame with 1000; nothing is sent afterwards.
   void sendFinalMessage(json_t *message);
   // The close frame without a message first.
   void closeConnection();

   void sendOutput(const wchar_t *text);
   void sendOutput(const char *utf8, size_t length);
   void sendResult(const wchar_t *text);
   void sendCompleted();
   void sendError(const wchar_t *text);

   bool isClientGone() const;

 protected:
   const wchar_t *debugTag() const { return m_debugTag; }
   const wchar_t *kindName() const { return m_kindName; }

   // A text message of the client; dropped unless a kind reads them. Runs
   // on the reader thread.
   virtual void onTextMessage(const char *text, size_t length) {}
   // The reader has ended: the client closed or left.
   virtual void onClientGone() {}

 private:
   friend class PendingOutputSession;

   void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle);
   void abandon();
   void readClientMessages();
   void sendFrame(const char *text, size_t length);

   const wchar_t *m_debugTag;
   const wchar_t *m_kindName;
   uuid m_token;

   mutable std::mutex m_sendLock;
   SOCKET m_socket = INVALID_SOCKET;
   MHD_UpgradeResponseHandle *m_upgradeHandle = nullptr;
   bool m_closed = false;
   bool m_disconnected = false;

   std::mutex m_stateLock;
   std::condition_variable m_stateChanged;
   bool m_connected = false;
   bool m_abandoned = false;
};
