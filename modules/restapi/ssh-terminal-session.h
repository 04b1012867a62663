// A browser terminal to a node's SSH server: the agent of the node's SSH
// proxy runs the SSH session and relays its bytes over an agent connection
// made for this session alone; the session bridges that agent channel to
// the client's WebSocket. Terminal output waits in a bounded queue, which
// an output thread of the session empties into binary frames; the
// client's keys go to the channel unchanged and its text frames are
// control messages (resize).
//
// Lifetime: the set-up request creates the session and enters it into
// g_sshTerminalSessions; the client's upgrade takes it out and attaches it,
// after which its reader thread owns it and destroys it when the
// connection ends. A session never attached is destroyed by the registry.
//
// Thread-safety: the agent connection's receiver calls onChannelData and
// onTcpProxyAgentDisconnect; the reader and output threads serve the
// socket. m_lock guards the flags, the close reason and the queue, and no
// socket write ever happens under it, so the agent side never waits for a
// slow client. m_socketWriteLock only keeps the output thread's frames and
// the reader's answers to pings and close frames apart on the wire.
#pragma once

#include "websocket-session-registry.h"

#include <ovcore-comm-agent-connection.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SshTerminalWebSocketSession : public WebSocketSession, public TcpProxyCallback
{
 public:
   // Terminal output the client has not taken yet; one byte more closes
   // the session with the reason "overflow".
   static constexpr size_t OUTPUT_QUEUE_LIMIT = 1048576;
   // Columns and rows, at set-up and in resize messages, each in 1..1024.
   static bool isValidTerminalSize(int64_t columns, int64_t rows);

   // Registers the session as the connection's callback; workstation is
   // the creating request's client address.
   SshTerminalWebSocketSession(std::shared_ptr<AgentConnectionEx> agentConnection, uint32_t nodeId, uint32_t userId,
                               const wchar_t *workstation);
   SshTerminalWebSocketSession(const SshTerminalWebSocketSession &) = delete;
   SshTerminalWebSocketSession &operator=(const SshTerminalWebSocketSession &) = delete;
   ~SshTerminalWebSocketSession() override;

   // Terminal data never comes as TCP proxy data.
   void onTcpProxyData(AgentConnectionEx *, uint32_t, const void *, size_t, bool) override {}
   void onTcpProxyAgentDisconnect(AgentConnectionEx *connection) override;

   // The data handler to open the agent's channel with; size 0 means the
   // remote side closed the channel.
   SSHChannelDataHandler channelDataHandler();
   void onChannelData(const uint8_t *data, size_t size, bool errorIndicator);
   // Once the agent has opened the channel.
   void setChannelId(uint32_t channelId);
   time_t creationTime() const { return m_creationTime; }

   void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle) override;

 private:
   void readLoop();
   void processControlMessage(const char *text, size_t length);
   void runOutput();
   // Waits for the next wake-up; false when the keep-alive is due first.
   bool waitForWakeup(std::chrono::steady_clock::time_point keepAliveDue);
   // Under m_lock.
   void wakeOutput();
   void setCloseReason(const char *reason);
   // Idempotent: closes the agent channel, stops the output thread, closes
   // the upgraded connection and audits the end of an attached session.
   void close();

   std::shared_ptr<AgentConnectionEx> m_agentConnection;
   uint32_t m_channelId = 0;
   const uint32_t m_nodeId;
   const uint32_t m_userId;
   wchar_t m_workstation[64];
   const time_t m_creationTime;
   MHD_UpgradeResponseHandle *m_upgradeHandle = nullptr;
   SOCKET m_socket = INVALID_SOCKET;
   std::thread m_outputThread;

   std::mutex m_lock;
   std::condition_variable m_wakeup;
   bool m_wakeupPending = false;
   bool m_attached = false;
   bool m_closed = false;
   bool m_remoteClosed = false;
   // The reader has answered the client's close frame: nothing may follow it.
   bool m_clientCloseAnswered = false;
   // Static text, set once: "normal", "error", "overflow", "agent_disconnect".
   const char *m_closeReason = nullptr;
   std::string m_outputQueue;

   std::mutex m_socketWriteLock;
};
