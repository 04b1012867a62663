// The client's TCP proxy channels: a TCP connection from a node's agent (or
// a zone's proxy node) to an address, set up, registered as a channel of the
// session and closed; the channel list and close are shared with the SSH
// terminals.
#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>

#include <algorithm>

namespace
{
struct TcpProxyTarget
{
   InetAddress address;
   std::shared_ptr<NetObj> checked; // the object whose control right the channel takes
   std::shared_ptr<NetObj> relay;   // a node or a zone
};

// The target of the request: an address through the named node or zone,
// or a node through its effective TCP proxy.
TcpProxyTarget FindTcpProxyTarget(const OVCPMessage &request)
{
   TcpProxyTarget target;
   uint32_t proxyObjectId = request.getFieldAsUInt32(VID_PROXY_OBJECT_ID);
   if (proxyObjectId != 0)
   {
      target.checked = FindObjectById(proxyObjectId);
      target.relay = target.checked;
      target.address = request.getFieldAsInetAddress(VID_IP_ADDRESS);
      return target;
   }
   target.checked = FindObjectById(request.getFieldAsUInt32(VID_NODE_ID), OBJECT_NODE);
   if (target.checked != nullptr)
   {
      auto node = std::static_pointer_cast<Node>(target.checked);
      target.address = node->getPrimaryIpAddress();
      target.relay = FindObjectById(node->getEffectiveTcpProxy());
   }
   return target;
}
} // namespace

bool ClientSession::addTcpProxy(const OVCPMessage &request, TcpProxy *proxy, OVCPMessage *reply)
{
   uint32_t requestedChannelId = request.getFieldAsUInt32(VID_CHANNEL_ID);
   proxy->agentConnection->setTcpProxyCallback(this);
   bool added;
   {
      LockGuard guard(m_tcpProxyLock);
      auto inUse = [this](uint32_t id)
      { return std::any_of(m_tcpProxies.begin(), m_tcpProxies.end(), [id](const TcpProxy &p) { return p.clientChannelId == id; }); };
      added = (requestedChannelId == 0) || !inUse(requestedChannelId);
      if (added)
      {
         proxy->clientChannelId = requestedChannelId;
         while ((proxy->clientChannelId == 0) || inUse(proxy->clientChannelId))
            proxy->clientChannelId = m_tcpProxyChannelCounter.fetch_add(1) + 1;
         m_tcpProxies.push_back(*proxy);
      }
   }
   if (!added)
   {
      debugPrintf(4, L"Channel setup refused: client channel %u is in use", requestedChannelId);
      proxy->agentConnection->setTcpProxyCallback(nullptr);
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return false;
   }
   if (request.getFieldAsBoolean(VID_TWO_PHASE_SETUP))
   {
      reply->setField(VID_RCC, RCC_SUCCESS);
      reply->setField(VID_CHANNEL_ID, proxy->clientChannelId);
      reply->setField(VID_TWO_PHASE_SETUP, static_cast<uint16_t>(1));
      sendMessage(*reply);
      reply->deleteAllFields();
   }
   return true;
}

bool ClientSession::removeTcpProxy(uint32_t clientChannelId, bool sshTerminal, TcpProxy *removed)
{
   LockGuard guard(m_tcpProxyLock);
   auto proxy = std::find_if(m_tcpProxies.begin(), m_tcpProxies.end(), [clientChannelId, sshTerminal](const TcpProxy &p)
                             { return (p.clientChannelId == clientChannelId) && (p.sshTerminal == sshTerminal); });
   if (proxy == m_tcpProxies.end())
      return false;
   *removed = *proxy;
   m_tcpProxies.erase(proxy);
   return true;
}

void ClientSession::setupTcpProxy(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (!hasSystemAccessRights(SYSTEM_ACCESS_SETUP_TCP_PROXY))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on setting up TCP proxy");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   TcpProxyTarget target = FindTcpProxyTarget(request);
   if ((target.checked == nullptr) || (target.relay == nullptr))
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!target.checked->checkAccessRights(getUserId(), OBJECT_ACCESS_CONTROL))
   {
      writeAuditLog(L"SYSCFG", false, target.checked->getId(), L"Access denied on setting up TCP proxy");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   std::shared_ptr<Node> proxyNode;
   if (target.relay->getObjectClass() == OBJECT_NODE)
   {
      proxyNode = std::static_pointer_cast<Node>(target.relay);
   }
   else if (target.relay->getObjectClass() == OBJECT_ZONE)
   {
      proxyNode = std::static_pointer_cast<Node>(FindObjectById(static_cast<Zone &>(*target.relay).getProxyNodeId(nullptr, false), OBJECT_NODE));
      if (proxyNode == nullptr)
      {
         debugPrintf(4, L"Requested TCP proxy for zone %ls but it doesn't have available proxy nodes", target.relay->getName());
         sendResult(request.getId(), RCC_RESOURCE_NOT_AVAILABLE);
         return;
      }
   }
   else
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }

   uint16_t port = request.getFieldAsUInt16(VID_PORT);
   bool twoPhaseSetup = request.getFieldAsBoolean(VID_TWO_PHASE_SETUP);
   wchar_t addressText[64];
   target.address.toString(addressText);
   debugPrintf(4, L"Setting up TCP proxy to %ls:%u via node %ls [%u] (two-phase-setup=%ls)", addressText, port, proxyNode->getName(),
               proxyNode->getId(), twoPhaseSetup ? L"true" : L"false");

   std::shared_ptr<AgentConnectionEx> connection = proxyNode->createAgentConnection();
   if (connection == nullptr)
   {
      debugPrintf(4, L"TCP proxy to %ls:%u via node %ls [%u] setup failed (no connection to agent)", addressText, port, proxyNode->getName(),
                  proxyNode->getId());
      sendResult(request.getId(), RCC_COMM_FAILURE);
      return;
   }
   TcpProxy proxy{connection, 0, 0, proxyNode->getId(), false};
   if (!addTcpProxy(request, &proxy, &reply))
      return;

   uint32_t agentChannelId = 0;
   uint32_t error = connection->setupTcpProxy(target.address, port, &agentChannelId);
   if (error != ERR_SUCCESS)
   {
      TcpProxy removed;
      removeTcpProxy(proxy.clientChannelId, false, &removed);
      connection->setTcpProxyCallback(nullptr);
      debugPrintf(4, L"TCP proxy to %ls:%u via node %ls [%u] setup failed (%ls)", addressText, port, proxyNode->getName(), proxyNode->getId(),
                  AgentErrorCodeToText(error));
      reply.setField(VID_RCC, AgentErrorToRCC(error));
      sendMessage(reply);
      return;
   }
   {
      LockGuard guard(m_tcpProxyLock);
      for (TcpProxy &p : m_tcpProxies)
         if ((p.clientChannelId == proxy.clientChannelId) && !p.sshTerminal)
            p.agentChannelId = agentChannelId;
   }
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_CHANNEL_ID, proxy.clientChannelId);
   sendMessage(reply);
   writeAuditLog(L"SYSCFG", true, proxyNode->getId(), L"Created TCP proxy to %ls port %d via %ls [%u] (client channel %u)", addressText,
                 static_cast<int>(port), proxyNode->getName(), proxyNode->getId(), proxy.clientChannelId);
   debugPrintf(3, L"Created TCP proxy to %ls:%u via node %ls [%u] (agent channel = %u, client channel = %u)", addressText, port,
               proxyNode->getName(), proxyNode->getId(), agentChannelId, proxy.clientChannelId);
}

void ClientSession::closeTcpProxy(const OVCPMessage &request)
{
   uint32_t clientChannelId = request.getFieldAsUInt32(VID_CHANNEL_ID);
   TcpProxy proxy;
   bool found = removeTcpProxy(clientChannelId, false, &proxy) || removeTcpProxy(clientChannelId, true, &proxy);
   if (found)
   {
      proxy.agentConnection->setTcpProxyCallback(nullptr);
      if (proxy.sshTerminal)
      {
         proxy.agentConnection->closeSSHChannel(proxy.agentChannelId);
         writeAuditLog(L"SYSCFG", true, proxy.nodeId, L"Closed SSH terminal session (client channel %u)", clientChannelId);
      }
      else
      {
         proxy.agentConnection->closeTcpProxy(proxy.agentChannelId);
         writeAuditLog(L"SYSCFG", true, proxy.nodeId, L"Closed TCP proxy channel %u", clientChannelId);
      }
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   sendMessage(reply);
}
