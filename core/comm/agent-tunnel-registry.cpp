// The registry of agent tunnels: all tunnels by id, the bound ones by node
// (one per node) and the unbound ones in arrival order. A bound entry may be
// taken over by a newer tunnel of the node; the older one then stays listed
// until it closes, and its closing leaves the newer entry alone.
#include "inbound-agent-tunnel.h"

#include <ovcore-comm-traffic.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-client-notifications.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovmutex.h>
#include <ovsrv-outbound-tunnel.h>
#include <ovthreadpool.h>

#include <jansson.h>

#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>

static Mutex s_tunnelLock;
static std::unordered_map<uint32_t, std::shared_ptr<AgentTunnel>> s_allTunnels;
static std::map<uint32_t, std::shared_ptr<AgentTunnel>> s_boundTunnels;
static std::list<std::shared_ptr<InboundAgentTunnel>> s_unboundTunnels;

uint32_t ServerEventSourceId()
{
   return (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
}

void AddTunnelEventParameters(EventBuilder &event, const AgentTunnel &tunnel, const wchar_t *agentIdName)
{
   event.param(L"tunnelId", tunnel.getId())
       .param(L"ipAddress", tunnel.getAddress())
       .param(L"systemName", tunnel.getSystemName())
       .param(L"hostName", tunnel.getHostname())
       .param(L"platformName", tunnel.getPlatformName())
       .param(L"systemInfo", tunnel.getSystemInfo())
       .param(L"agentVersion", tunnel.getAgentVersion())
       .param(agentIdName, tunnel.getAgentId().toString());
}

static void SendTunnelUpdate(OVCPMessage *msg)
{
   NotifyClientSessions(*msg, L"Core.AgentTunnels");
   delete msg;
}

void NotifyTunnelUpdate(const std::shared_ptr<AgentTunnel> &tunnel)
{
   auto *msg = new OVCPMessage(CMD_AGENT_TUNNEL_UPDATE, 0);
   tunnel->fillMessage(msg, VID_LIST_BASE);
   msg->setField(VID_NOTIFICATION_CODE, static_cast<uint32_t>(NOTIFY_AGENT_TUNNEL_OPEN));
   ThreadPool *clientPool = ThreadPoolGetByName(L"CLIENT");
   ThreadPoolExecute((clientPool != nullptr) ? clientPool : g_mainThreadPool, SendTunnelUpdate, msg);
}

void RegisterAgentTunnel(const std::shared_ptr<InboundAgentTunnel> &tunnel)
{
   std::shared_ptr<AgentTunnel> previous;
   {
      LockGuard guard(s_tunnelLock);
      s_allTunnels[tunnel->getId()] = tunnel;
      if (tunnel->getNodeId() != 0)
      {
         auto entry = s_boundTunnels.find(tunnel->getNodeId());
         if (entry != s_boundTunnels.end())
            previous = entry->second;
         tunnel->setPreviousTunnel(previous);
         s_boundTunnels[tunnel->getNodeId()] = tunnel;
      }
      else
      {
         s_unboundTunnels.push_back(tunnel);
      }
   }
   // An inbound predecessor closes by itself; an outbound one would keep
   // its keep-alive going for a node it no longer serves.
   if ((previous != nullptr) && !previous->isInbound())
      previous->shutdown();
}

void UnregisterAgentTunnel(AgentTunnel *tunnel)
{
   {
      LockGuard guard(s_tunnelLock);
      auto entry = s_allTunnels.find(tunnel->getId());
      if (entry == s_allTunnels.end())
         return;
      tunnel->debugPrintf(4, L"Tunnel unregistered");
      if (tunnel->getNodeId() != 0)
      {
         EventBuilder event(SYS_TUNNEL_CLOSED, tunnel->getNodeId());
         AddTunnelEventParameters(event, *tunnel);
         event.post();
         auto bound = s_boundTunnels.find(tunnel->getNodeId());
         if ((bound != s_boundTunnels.end()) && (bound->second->getId() == tunnel->getId()))
            s_boundTunnels.erase(bound);
      }
      else
      {
         s_unboundTunnels.remove_if([tunnel](const std::shared_ptr<InboundAgentTunnel> &t) { return t->getId() == tunnel->getId(); });
      }
      s_allTunnels.erase(entry);
   }
   NotifyClientSessions(NOTIFY_AGENT_TUNNEL_CLOSED, tunnel->getId(), L"Core.AgentTunnels");
}

std::shared_ptr<AgentTunnel> RegisterOutboundTunnel(const std::shared_ptr<OutboundAgentTunnel> &tunnel)
{
   std::shared_ptr<AgentTunnel> existing;
   {
      LockGuard guard(s_tunnelLock);
      auto entry = s_boundTunnels.find(tunnel->getNodeId());
      if (entry != s_boundTunnels.end())
      {
         existing = entry->second;
      }
      else
      {
         s_allTunnels[tunnel->getId()] = tunnel;
         s_boundTunnels[tunnel->getNodeId()] = tunnel;
      }
   }
   if (existing != nullptr)
   {
      tunnel->debugPrintf(4, L"Tunnel for node %u already registered, dropping new outbound tunnel", tunnel->getNodeId());
      tunnel->shutdown();
      return existing;
   }
   if (tunnel->getState() == AGENT_TUNNEL_STATE_SHUTDOWN)
   {
      UnregisterAgentTunnel(tunnel.get());
      return nullptr;
   }
   tunnel->debugPrintf(3, L"Outbound tunnel registered for node %u", tunnel->getNodeId());
   EventBuilder event(SYS_TUNNEL_OPEN, tunnel->getNodeId());
   AddTunnelEventParameters(event, *tunnel);
   event.post();
   NotifyTunnelUpdate(tunnel);
   return tunnel;
}

std::shared_ptr<AgentTunnel> GetTunnelForNode(uint32_t nodeId)
{
   LockGuard guard(s_tunnelLock);
   auto entry = s_boundTunnels.find(nodeId);
   return (entry != s_boundTunnels.end()) ? entry->second : nullptr;
}

bool IsTunnelBoundToNode(uint32_t nodeId)
{
   LockGuard guard(s_tunnelLock);
   return s_boundTunnels.count(nodeId) > 0;
}

std::shared_ptr<InboundAgentTunnel> FindUnboundTunnel(uint32_t tunnelId)
{
   LockGuard guard(s_tunnelLock);
   for (const auto &tunnel : s_unboundTunnels)
      if (tunnel->getId() == tunnelId)
         return tunnel;
   return nullptr;
}

std::vector<std::shared_ptr<InboundAgentTunnel>> GetUnboundTunnels()
{
   LockGuard guard(s_tunnelLock);
   return std::vector<std::shared_ptr<InboundAgentTunnel>>(s_unboundTunnels.begin(), s_unboundTunnels.end());
}

std::vector<std::shared_ptr<InboundAgentTunnel>> GetBoundInboundTunnels()
{
   LockGuard guard(s_tunnelLock);
   std::vector<std::shared_ptr<InboundAgentTunnel>> tunnels;
   for (const auto &entry : s_boundTunnels)
      if (entry.second->isInbound())
         tunnels.push_back(std::static_pointer_cast<InboundAgentTunnel>(entry.second));
   return tunnels;
}

// Unbound first, in arrival order, then bound by node id.
static void ForEachListedTunnel(const std::function<void(const AgentTunnel &)> &callback)
{
   for (const auto &tunnel : s_unboundTunnels)
      callback(*tunnel);
   for (const auto &entry : s_boundTunnels)
      callback(*entry.second);
}

void GetAgentTunnels(OVCPMessage *msg)
{
   LockGuard guard(s_tunnelLock);
   uint32_t fieldId = VID_LIST_BASE;
   int32_t count = 0;
   ForEachListedTunnel(
       [&](const AgentTunnel &tunnel)
       {
          tunnel.fillMessage(msg, fieldId);
          fieldId += 64;
          count++;
       });
   msg->setField(VID_NUM_ELEMENTS, count);
}

json_t *GetAgentTunnelsAsJson()
{
   LockGuard guard(s_tunnelLock);
   json_t *list = json_array();
   ForEachListedTunnel([list](const AgentTunnel &tunnel) { json_array_append_new(list, tunnel.toJson()); });
   return list;
}

void ForEachAgentTunnel(bool bound, const std::function<void(const AgentTunnel &)> &callback)
{
   LockGuard guard(s_tunnelLock);
   if (bound)
      for (const auto &entry : s_boundTunnels)
         callback(*entry.second);
   else
      for (const auto &tunnel : s_unboundTunnels)
         callback(*tunnel);
}

static bool IsTunnelOfKind(const AgentTunnel &tunnel, AgentTunnelKind kind)
{
   switch (kind)
   {
   case AgentTunnelKind::ALL:
      return true;
   case AgentTunnelKind::AGENT_PROXY:
      return tunnel.isAgentProxy();
   case AgentTunnelKind::SNMP_PROXY:
      return tunnel.isSnmpProxy();
   case AgentTunnelKind::SNMP_TRAP_PROXY:
      return tunnel.isSnmpTrapProxy();
   case AgentTunnelKind::SYSLOG_PROXY:
      return tunnel.isSyslogProxy();
   case AgentTunnelKind::USER_AGENT:
      return tunnel.isUserAgentInstalled();
   }
   return false;
}

int GetAgentTunnelCount(AgentTunnelKind kind, bool bound)
{
   int count = 0;
   ForEachAgentTunnel(bound,
                      [&](const AgentTunnel &tunnel)
                      {
                         if (IsTunnelOfKind(tunnel, kind))
                            count++;
                      });
   return count;
}

void ShutdownAllTunnels()
{
   {
      LockGuard guard(s_tunnelLock);
      for (const auto &entry : s_boundTunnels)
         entry.second->shutdown();
      for (const auto &tunnel : s_unboundTunnels)
         tunnel->shutdown();
   }
   while (true)
   {
      {
         LockGuard guard(s_tunnelLock);
         if (s_boundTunnels.empty() && s_unboundTunnels.empty())
            return;
      }
      ThreadSleepMs(500);
   }
}
