// A raw TCP stream that a proxy node's agent opened for a web client,
// carried over the client's WebSocket: the bytes of the agent's channel go
// to the client as binary frames, the client's binary frames go to the
// channel. The session owns an agent connection of its own; it waits in
// g_tcpProxySessions under a one-time token until the client's upgrade
// attaches it, and from then on its reader thread owns and ends it.
//
// Thread-safety: the agent connection's receiver side (data, remote close,
// lost link), the reader thread and the token's clean-up share a session.
// m_stateLock guards the flags and the data kept while no client is
// attached and is never held across a socket write or an agent call.
// m_writeLock only keeps one frame from landing inside another (agent data,
// the reader's pongs and close answers, the close frame); nothing else is
// done under it.
#pragma once

#include "websocket-session-registry.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-tcp-proxy-callback.h>

#include <ovbytestream.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TcpProxyWebSocketSession : public WebSocketSession, public TcpProxyCallback
{
 public:
   // The most the agent may send before the client attaches; past it the
   // session gives up and its token admits no one.
   static constexpr size_t PENDING_DATA_LIMIT = 1048576;

   // Registers itself as the connection's TCP proxy callback.
   TcpProxyWebSocketSession(std::shared_ptr<AgentConnectionEx> agentConnection, uint32_t userId, bool allowControlMessages);
   ~TcpProxyWebSocketSession() override;
   TcpProxyWebSocketSession(const TcpProxyWebSocketSession &) = delete;
   TcpProxyWebSocketSession &operator=(const TcpProxyWebSocketSession &) = delete;

   // An agent error code; on success the channel is the session's.
   uint32_t openChannel(const InetAddress &address, uint16_t port);
   uint32_t channelId() const { return m_channelId; }

   void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle) override;

   void onTcpProxyData(AgentConnectionEx *connection, uint32_t channelId, const void *data, size_t size, bool errorIndicator) override;
   void onTcpProxyAgentDisconnect(AgentConnectionEx *connection) override;

 private:
   // Why the stream ended on the agent's side; the text of the close
   // message, null for none.
   enum class StreamEnd
   {
      None,
      RemoteNormal,
      RemoteError,
      AgentLost
   };
   static const char *closeReason(StreamEnd end);

   void readLoop();
   void forwardToAgent(const ByteStream &payload);
   void sendFrame(const void *data, size_t size, bool binary);
   // Sends the close message of the end (when control messages are on) and
   // a close frame 1000, then shuts the socket down so that the reader
   // ends; once only.
   void endConnection(StreamEnd end);
   // Closes the channel on the agent from a pool thread: the receiver side
   // must not wait for the agent's answer it would itself read.
   void closeChannelLater();
   void close();

   std::shared_ptr<AgentConnectionEx> m_agentConnection;
   uint32_t m_channelId = 0;
   const uint32_t m_userId;
   const bool m_allowControlMessages;

   SOCKET m_socket = INVALID_SOCKET;
   MHD_UpgradeResponseHandle *m_upgradeHandle = nullptr;
   std::mutex m_writeLock;

   std::mutex m_stateLock;
   bool m_attached = false;
   bool m_connectionEnded = false;
   bool m_clientClosed = false;
   bool m_channelClosed = false;
   bool m_overflowed = false;
   bool m_closed = false;
   StreamEnd m_streamEnd = StreamEnd::None;
   ByteStream m_pendingData;
};
