// The outbound tunnel once established: its registries, what it does with
// the agent's messages, and the keep-alive cycle that notices a silent agent
// sooner than the reception time-out would.
#include "agent-poller-pool.h"
#include "outbound-tunnel-map.h"

#include <ovcp-codes.h>
#include <ovthreadpool.h>

#include <unordered_map>

static Mutex s_outboundPollerLock;
static SocketPollerList s_outboundPollers;

static Mutex s_outboundTunnelLock;
static std::unordered_map<uint32_t, std::shared_ptr<OutboundAgentTunnel>> s_outboundTunnels;

BackgroundSocketPollerHandle *AcquireOutboundTunnelPoller()
{
   LockGuard lock(s_outboundPollerLock);
   return TakeSocketPoller(&s_outboundPollers, AGENT_SOCKETS_PER_POLLER);
}

void KeepOutboundTunnel(const std::shared_ptr<OutboundAgentTunnel> &tunnel)
{
   LockGuard lock(s_outboundTunnelLock);
   s_outboundTunnels[tunnel->getId()] = tunnel;
}

OutboundAgentTunnel::OutboundAgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId,
                                         int32_t zoneUIN, BackgroundSocketPollerHandle *poller)
    : AgentTunnel(context, ssl, socket, address, nodeId, zoneUIN, poller)
{
}

bool OutboundAgentTunnel::processCustomMessage(OVCPMessage *msg)
{
   if (msg->getCode() != CMD_KEEPALIVE)
      return false;
   delete msg;
   return true;
}

// Channels may be opened whatever the setup decided from the node id: the
// side that opened the tunnel knows which agent it wanted.
void OutboundAgentTunnel::onSetupComplete()
{
   m_state = AGENT_TUNNEL_STATE_BOUND;
   m_setupCompleted.set();
}

void OutboundAgentTunnel::onTunnelClose()
{
   if (m_closeCallback)
      m_closeCallback(this);
   {
      LockGuard lock(s_outboundTunnelLock);
      s_outboundTunnels.erase(m_id);
   }
   m_closed.set();
}

void OutboundAgentTunnel::keepaliveTimer(std::shared_ptr<OutboundAgentTunnel> tunnel)
{
   if (tunnel->getState() != AGENT_TUNNEL_STATE_BOUND)
      return;
   tunnel->m_keepaliveMark = tunnel->getReceivedMessageCount();
   OVCPMessage keepalive(CMD_KEEPALIVE, tunnel->nextRequestId());
   if (!tunnel->sendMessage(keepalive))
   {
      tunnel->debugPrintf(4, L"Keepalive check failed (cannot send message)");
      tunnel->shutdown();
      return;
   }
   ThreadPoolScheduleRelative(g_agentConnectionThreadPool, tunnel->getRequestTimeout(), OutboundAgentTunnel::keepaliveCheck, tunnel);
}

void OutboundAgentTunnel::keepaliveCheck(std::shared_ptr<OutboundAgentTunnel> tunnel)
{
   if (tunnel->getState() != AGENT_TUNNEL_STATE_BOUND)
      return;
   if (tunnel->getReceivedMessageCount() == tunnel->m_keepaliveMark)
   {
      tunnel->debugPrintf(4, L"Keepalive check failed (no messages from agent within %u ms)", tunnel->getRequestTimeout());
      tunnel->shutdown();
      return;
   }
   tunnel->debugPrintf(6, L"Keepalive check passed");
   uint32_t timeout = tunnel->getRequestTimeout();
   uint32_t delay = (timeout < OUTBOUND_TUNNEL_KEEPALIVE_INTERVAL) ? OUTBOUND_TUNNEL_KEEPALIVE_INTERVAL - timeout : 1000;
   ThreadPoolScheduleRelative(g_agentConnectionThreadPool, delay, OutboundAgentTunnel::keepaliveTimer, tunnel);
}
