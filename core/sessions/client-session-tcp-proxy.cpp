// TCP proxy and SSH terminal channels of a client session: the client's
// data forwarded to the agent that carries the channel, the agent's data
// forwarded to the client, and the channel's close in either direction.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <algorithm>

// Tells the client its channel is closed.
static void PostChannelClose(ClientSession *session, uint32_t clientChannelId, uint32_t rcc)
{
   OVCPMessage msg(CMD_CLOSE_TCP_PROXY, 0);
   msg.setField(VID_CHANNEL_ID, clientChannelId);
   msg.setField(VID_RCC, rcc);
   session->postMessage(msg);
}

void ClientSession::handleTcpProxyData(const OVCPMessage &msg)
{
   // The message's id field carries the client's channel id here, not the id of a request to
   // answer.
   uint32_t clientChannelId = msg.getId();
   std::shared_ptr<AgentConnectionEx> connection;
   uint32_t agentChannelId = 0;
   bool sshTerminal = false;
   {
      // The lock covers only the lookup. What the send needs is copied out, and the shared pointer
      // keeps the connection alive even if another thread erases the entry before the data goes to
      // the agent.
      LockGuard guard(m_tcpProxyLock);
      auto proxy = std::find_if(m_tcpProxies.begin(), m_tcpProxies.end(),
                                [clientChannelId](const TcpProxy &p) { return p.clientChannelId == clientChannelId; });
      if (proxy != m_tcpProxies.end())
      {
         connection = proxy->agentConnection;
         agentChannelId = proxy->agentChannelId;
         sshTerminal = proxy->sshTerminal;
      }
   }

   if ((connection != nullptr) && connection->isConnected())
   {
      if (sshTerminal)
         connection->sendSSHChannelData(agentChannelId, msg.getBinaryData(), msg.getBinaryDataSize());
      else
         connection->postRawMessage(CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, agentChannelId, 0, msg.getBinaryData(), msg.getBinaryDataSize()));
      return;
   }

   // Reached for an unknown channel, where connection is null, and for a known one whose agent
   // connection is down. Only the second has an entry to remove, but the client is told of the
   // close in both cases.
   debugPrintf(5, L"Missing or broken TCP proxy channel %u", clientChannelId);
   if (connection != nullptr)
   {
      LockGuard guard(m_tcpProxyLock);
      // The entry is searched for again by id, because the lock was released after the lookup and
      // an iterator from then could be stale. If the agent's side removed the entry meanwhile,
      // this erases nothing.
      m_tcpProxies.erase(std::remove_if(m_tcpProxies.begin(), m_tcpProxies.end(),
                                        [clientChannelId](const TcpProxy &p) { return p.clientChannelId == clientChannelId; }),
                         m_tcpProxies.end());
      connection->setTcpProxyCallback(nullptr);
   }
   PostChannelClose(this, clientChannelId, RCC_COMM_FAILURE);
}

// Only an empty message ends the channel; the error indicator says how it
// ended. The session is held while the close goes out, since the agent's
// receiver thread may be the last one to see it.
void ClientSession::onTcpProxyData(AgentConnectionEx *connection, uint32_t agentChannelId, const void *data, size_t size, bool errorIndicator)
{
   uint32_t clientChannelId = 0;
   bool found = false;
   {
      LockGuard guard(m_tcpProxyLock);
      // An entry matches only on the connection and the agent's channel id together; the same id
      // on another agent's connection is a different channel.
      auto proxy = std::find_if(m_tcpProxies.begin(), m_tcpProxies.end(), [connection, agentChannelId](const TcpProxy &p)
                                { return (p.agentConnection.get() == connection) && (p.agentChannelId == agentChannelId); });
      if (proxy != m_tcpProxies.end())
      {
         found = true;
         clientChannelId = proxy->clientChannelId;
         if (size == 0)
         {
            debugPrintf(5, L"Received TCP proxy channel %u close notification", clientChannelId);
            m_tcpProxies.erase(proxy);
            // Counted while the lock is still held, so the destructor, which waits for the count
            // to reach zero, cannot finish before the decrement at the end of this method.
            incPendingRequests();
         }
      }
   }
   if (!found)
      return;
   if (size > 0)
   {
      // With data present, the error indicator has no effect and the channel stays in the list.
      sendTcpProxyDataToClient(clientChannelId, data, size, errorIndicator);
      return;
   }
   connection->setTcpProxyCallback(nullptr);
   sendTcpProxyDataToClient(clientChannelId, nullptr, 0, errorIndicator);
   decPendingRequests();
}

void ClientSession::onTcpProxyAgentDisconnect(AgentConnectionEx *connection)
{
   // The ids are collected under the lock and the close messages posted after it is released, so
   // that no posting happens with m_tcpProxyLock held.
   std::vector<uint32_t> closed;
   {
      LockGuard guard(m_tcpProxyLock);
      for (auto proxy = m_tcpProxies.begin(); proxy != m_tcpProxies.end();)
      {
         if (proxy->agentConnection.get() == connection)
         {
            debugPrintf(5, L"TCP proxy channel %u closed because of agent session disconnect", proxy->clientChannelId);
            closed.push_back(proxy->clientChannelId);
            proxy = m_tcpProxies.erase(proxy);
         }
         else
         {
            ++proxy;
         }
      }
      // The count goes up only if a channel was closed, which matches the early return below: that
      // path leaves without a decrement.
      if (!closed.empty())
         incPendingRequests();
   }
   connection->setTcpProxyCallback(nullptr);
   if (closed.empty())
      return;
   for (uint32_t clientChannelId : closed)
      PostChannelClose(this, clientChannelId, RCC_COMM_FAILURE);
   decPendingRequests();
}

void ClientSession::sendTcpProxyDataToClient(uint32_t clientChannelId, const void *data, size_t size, bool errorIndicator)
{
   if (size > 0)
   {
      // The raw message belongs to the post queue from here on and is freed there, even when it is
      // refused. A close message goes through the same queue, so it cannot overtake data posted
      // before it.
      postRawMessageAndDelete(CreateRawOVCPMessage(CMD_TCP_PROXY_DATA, clientChannelId, 0, data, size));
      return;
   }
   debugPrintf(5, L"Received end-of-stream indicator on TCP proxy channel %u (%ls closure)", clientChannelId,
               errorIndicator ? L"error" : L"normal");
   PostChannelClose(this, clientChannelId, errorIndicator ? RCC_CHANNEL_CLOSED_BY_ERROR : RCC_SUCCESS);
}
