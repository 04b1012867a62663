// Data channels of an agent tunnel as the tunnel sees them: opening one on
// the agent, closing it from either end, and cleaning up after an agent that
// opened a channel too late for the request that asked for it.
#include "ovsrv-agent-tunnel.h"
#include "ovsrv-agent-errors.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#include <algorithm>

std::shared_ptr<AbstractCommChannel> AgentTunnel::createChannel()
{
   if (m_state != AGENT_TUNNEL_STATE_BOUND)
   {
      debugPrintf(4, L"createChannel: tunnel is not in bound state");
      return {};
   }

   OVCPMessage request(CMD_CREATE_CHANNEL, nextRequestId());
   if (!sendMessage(request))
   {
      debugPrintf(4, L"createChannel: cannot send setup message");
      return {};
   }

   OVCPMessage *response = m_queue.waitForMessage(CMD_REQUEST_COMPLETED, request.getId(), m_requestTimeout);
   if (response == nullptr)
   {
      debugPrintf(4, L"createChannel: request timeout");
      m_channelLock.lock();
      m_abandonedRequests.push_back(request.getId());
      m_channelLock.unlock();

      // The reply may have slipped in between the time-out and the entry above.
      response = m_queue.waitForMessage(CMD_REQUEST_COMPLETED, request.getId(), 0);
      if (response != nullptr)
      {
         m_channelLock.lock();
         m_abandonedRequests.erase(std::find(m_abandonedRequests.begin(), m_abandonedRequests.end(), request.getId()));
         m_channelLock.unlock();
         closeAbandonedChannel(response);
      }
      return {};
   }

   uint32_t rcc = response->getFieldAsUInt32(VID_RCC);
   uint32_t channelId = response->getFieldAsUInt32(VID_CHANNEL_ID);
   delete response;
   if (rcc != ERR_SUCCESS)
   {
      debugPrintf(4, L"createChannel: agent error %u (%ls)", rcc, AgentErrorCodeToText(rcc));
      return {};
   }

   auto channel = std::make_shared<AgentTunnelCommChannel>(shared_from_this(), channelId);
   m_channelLock.lock();
   bool stored = (m_state == AGENT_TUNNEL_STATE_BOUND);
   if (stored)
      m_channels[channelId] = channel;
   m_channelLock.unlock();

   if (!stored)
   {
      debugPrintf(4, L"createChannel: tunnel disconnected during channel setup");
      return {};
   }
   debugPrintf(4, L"createChannel: new channel created (ID=%d)", channelId);
   return channel;
}

void AgentTunnel::closeChannel(AgentTunnelCommChannel *channel)
{
   if (m_state == AGENT_TUNNEL_STATE_SHUTDOWN)
      return;

   debugPrintf(4, L"closeChannel: request to close channel %u", channel->getId());
   std::shared_ptr<AgentTunnelCommChannel> removed; // released outside the lock
   m_channelLock.lock();
   auto it = m_channels.find(channel->getId());
   if (it != m_channels.end())
   {
      removed = it->second;
      m_channels.erase(it);
   }
   m_channelLock.unlock();

   OVCPMessage msg(CMD_CLOSE_CHANNEL, nextRequestId());
   msg.setField(VID_CHANNEL_ID, channel->getId());
   sendMessage(msg);
}

void AgentTunnel::processChannelClose(uint32_t channelId)
{
   debugPrintf(4, L"processChannelClose: notification of channel %u closure", channelId);
   m_channelLock.lock();
   auto it = m_channels.find(channelId);
   std::shared_ptr<AgentTunnelCommChannel> channel = (it != m_channels.end()) ? it->second : nullptr;
   m_channelLock.unlock();
   if (channel != nullptr)
      channel->shutdown();
}

void AgentTunnel::closeAbandonedChannel(OVCPMessage *reply)
{
   if (reply->getFieldAsUInt32(VID_RCC) == ERR_SUCCESS)
   {
      uint32_t channelId = reply->getFieldAsUInt32(VID_CHANNEL_ID);
      debugPrintf(4, L"Closing channel %u created by late response to request %u", channelId, reply->getId());
      OVCPMessage msg(CMD_CLOSE_CHANNEL, nextRequestId());
      msg.setField(VID_CHANNEL_ID, channelId);
      sendMessage(msg);
   }
   delete reply;
}
