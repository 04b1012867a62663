// Reception on an agent tunnel: the background poller's thread reads whole
// messages from the TLS session, hands channel data straight to the channels
// and replies to the waiting requests, and queues everything else on the
// agent thread pool under the tunnel's key.
#include "ovsrv-agent-tunnel.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <algorithm>

// The poll holds the tunnel, so a tunnel lives while its socket is watched.
void AgentTunnel::watchSocket()
{
   std::shared_ptr<AgentTunnel> self = shared_from_this();
   m_socketPoller->poller.poll(m_socket, m_idleTimeout, [self](BackgroundSocketPollResult result, SOCKET s) { socketPollerCallback(result, s, self.get()); });
}

void AgentTunnel::socketPollerCallback(BackgroundSocketPollResult result, SOCKET s, AgentTunnel *tunnel)
{
   if (result != BackgroundSocketPollResult::SUCCESS)
      tunnel->debugPrintf(5, L"Socket poll error (%d)", static_cast<int>(result));
   else if (tunnel->readSocket())
      return;
   ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, tunnel->m_threadPoolKey, &AgentTunnel::finalize, tunnel->shared_from_this());
}

MessageReceiverResult AgentTunnel::readMessage(bool allowSocketRead)
{
   MessageReceiverResult result;
   OVCPMessage *msg = m_messageReceiver->readMessage(0, &result, allowSocketRead);
   if (msg != nullptr)
      dispatchMessage(msg);
   return result;
}

bool AgentTunnel::readSocket()
{
   bool allowSocketRead = true;
   while (true)
   {
      MessageReceiverResult result = readMessage(allowSocketRead);
      if (result == MSGRECV_SUCCESS)
      {
         allowSocketRead = false;
         continue;
      }
      if ((result == MSGRECV_WANT_READ || result == MSGRECV_WANT_WRITE) && !allowSocketRead)
      {
         // The TLS layer may hold records it decrypted beyond the receiver's
         // buffer, which no socket poll would ever report.
         allowSocketRead = true;
         continue;
      }
      if (result == MSGRECV_WANT_READ || result == MSGRECV_WANT_WRITE)
      {
         watchSocket();
         return true;
      }
      if (result == MSGRECV_CLOSED)
         debugPrintf(4, L"Tunnel closed by peer");
      else
         debugPrintf(4, L"Communication error (%ls)", AbstractMessageReceiver::resultToText(result));
      return false;
   }
}

void AgentTunnel::dispatchMessage(OVCPMessage *msg)
{
   m_receivedMessages++;
   if (ovlog_is_object_debug_enabled(L"agent.tunnel", m_id, 6))
   {
      wchar_t name[64];
      debugPrintf(6, L"Received message %ls (%u)", OVCPMessageCodeName(msg->getCode(), name), msg->getId());
   }

   switch (msg->getCode())
   {
      case CMD_REQUEST_COMPLETED:
      {
         m_channelLock.lock();
         auto abandoned = std::find(m_abandonedRequests.begin(), m_abandonedRequests.end(), msg->getId());
         bool isAbandoned = (abandoned != m_abandonedRequests.end());
         if (isAbandoned)
            m_abandonedRequests.erase(abandoned);
         m_channelLock.unlock();
         if (isAbandoned)
            ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, m_threadPoolKey, &AgentTunnel::closeAbandonedChannel, shared_from_this(), msg);
         else
            m_queue.put(msg);
         break;
      }
      case CMD_CHANNEL_DATA:
         if (msg->isBinary())
         {
            m_channelLock.lock();
            auto it = m_channels.find(msg->getId());
            std::shared_ptr<AgentTunnelCommChannel> channel = (it != m_channels.end()) ? it->second : nullptr;
            m_channelLock.unlock();
            if (channel != nullptr)
               channel->putData(msg->getBinaryData(), msg->getBinaryDataSize());
            else
               debugPrintf(6, L"Received channel data for non-existing channel %u", msg->getId());
         }
         delete msg;
         break;
      default:
         ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, m_threadPoolKey, &AgentTunnel::processMessage, shared_from_this(), msg);
         break;
   }
}

void AgentTunnel::processMessage(OVCPMessage *msg)
{
   switch (msg->getCode())
   {
      case CMD_CLOSE_CHANNEL:
         processChannelClose(msg->getFieldAsUInt32(VID_CHANNEL_ID));
         delete msg;
         break;
      case CMD_SETUP_AGENT_TUNNEL:
         setup(msg);
         delete msg;
         break;
      default:
         if (!processCustomMessage(msg))
            m_queue.put(msg);
         break;
   }
}
