// The client's SSH terminals: an interactive SSH session to a node, run by
// the agent of the node's SSH proxy, as a channel of the client session
// whose terminal output the channel's data callback forwards; and resizing
// the terminal.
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
#include <ovsrvndd.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int MAX_TERMINAL_SIZE = 1024;
constexpr size_t MAX_LOGIN_LENGTH = 256;
constexpr size_t MAX_TERMINAL_TYPE_LENGTH = 32;

bool IsValidTerminalSize(const OVCPMessage &request)
{
   int width = request.getFieldAsInt32(VID_WIDTH);
   int height = request.getFieldAsInt32(VID_HEIGHT);
   return (width >= 1) && (width <= MAX_TERMINAL_SIZE) && (height >= 1) && (height <= MAX_TERMINAL_SIZE);
}

// Who the terminal logs in as: the request's credentials when it names a
// user, else the node's own.
struct SshLogin
{
   std::wstring login;
   std::wstring password;
   uint32_t keyId;
};

SshLogin ChooseSshLogin(const OVCPMessage &request, const Node &node)
{
   SshLogin credentials;
   if (request.isFieldExist(VID_USER_NAME))
   {
      wchar_t login[MAX_LOGIN_LENGTH];
      request.getFieldAsString(VID_USER_NAME, login, MAX_LOGIN_LENGTH);
      credentials.login = login;
      wchar_t *password = request.getFieldAsString(VID_PASSWORD);
      credentials.password = (password != nullptr) ? password : L"";
      MemFree(password);
      credentials.keyId = request.getFieldAsUInt32(VID_SSH_KEY_ID);
   }
   else
   {
      credentials.login = node.getSshLogin().cstr();
      credentials.password = node.getSshPassword().cstr();
      credentials.keyId = node.getSshKeyId();
   }
   return credentials;
}

// The request's terminal type, else the one the node's driver hints at.
std::string ChooseTerminalType(const OVCPMessage &request, const Node &node)
{
   char terminalType[MAX_TERMINAL_TYPE_LENGTH];
   request.getFieldAsUtf8String(VID_TERMINAL_TYPE, terminalType, MAX_TERMINAL_TYPE_LENGTH);
   if (terminalType[0] != 0)
      return terminalType;
   SSHDriverHints hints;
   NetworkDeviceDriver *driver = node.getDriver();
   if (driver != nullptr)
      driver->getSSHDriverHints(&hints);
   return hints.terminalType;
}
} // namespace

void ClientSession::setupSshTerminal(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_SETUP_TCP_PROXY))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on setting up SSH terminal");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   auto node = std::static_pointer_cast<Node>(FindObjectById(request.getFieldAsUInt32(VID_NODE_ID), OBJECT_NODE));
   if (node == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!node->checkAccessRights(getUserId(), OBJECT_ACCESS_CONTROL))
   {
      writeAuditLog(L"SYSCFG", false, node->getId(), L"Access denied on setting up SSH terminal");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (!IsValidTerminalSize(request))
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   uint32_t proxyId = node->getEffectiveProxy(ProxyKind::SSH);
   auto proxyNode = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxyNode == nullptr)
   {
      debugPrintf(4, L"Requested SSH terminal to node %ls [%u] but its SSH proxy [%u] is not available", node->getName(), node->getId(), proxyId);
      sendResult(request.getId(), RCC_RESOURCE_NOT_AVAILABLE);
      return;
   }

   SshLogin credentials = ChooseSshLogin(request, *node);
   std::string terminalType = ChooseTerminalType(request, *node);
   int width = request.getFieldAsInt32(VID_WIDTH);
   int height = request.getFieldAsInt32(VID_HEIGHT);
   InetAddress address = node->getPrimaryIpAddress();
   uint16_t port = node->getSshPort();
   wchar_t addressText[64];
   address.toString(addressText);

   std::shared_ptr<AgentConnectionEx> connection = proxyNode->createAgentConnection();
   if (connection == nullptr)
   {
      debugPrintf(4, L"SSH terminal to node %ls [%u] via %ls [%u] setup failed (no connection to agent)", node->getName(), node->getId(),
                  proxyNode->getName(), proxyNode->getId());
      sendResult(request.getId(), RCC_COMM_FAILURE);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   TcpProxy proxy{connection, 0, 0, proxyNode->getId(), true};
   if (!addTcpProxy(request, &proxy, &reply))
      return;
   uint32_t clientChannelId = proxy.clientChannelId;
   debugPrintf(4, L"Setting up SSH terminal to %ls [%u] (%ls:%u, user \"%ls\", key %u, term %hs, size %dx%d) via node %ls [%u]", node->getName(),
               node->getId(), addressText, port, credentials.login.c_str(), credentials.keyId, terminalType.c_str(), width, height,
               proxyNode->getName(), proxyNode->getId());

   uint32_t agentChannelId = 0;
   uint32_t error = connection->openSSHChannel(
      address, port, credentials.login.c_str(), credentials.password.c_str(), credentials.keyId, terminalType.c_str(), width, height,
      [this, clientChannelId](const uint8_t *data, size_t size, bool errorIndicator) { onSshTerminalData(clientChannelId, data, size, errorIndicator); },
      &agentChannelId);

   bool closedMeanwhile = false;
   {
      LockGuard guard(m_tcpProxyLock);
      auto entry = std::find_if(m_tcpProxies.begin(), m_tcpProxies.end(),
                                [clientChannelId](const TcpProxy &p) { return (p.clientChannelId == clientChannelId) && p.sshTerminal; });
      if (error != ERR_SUCCESS)
      {
         if (entry != m_tcpProxies.end())
            m_tcpProxies.erase(entry);
      }
      else if (entry != m_tcpProxies.end())
      {
         entry->agentChannelId = agentChannelId;
      }
      else
      {
         closedMeanwhile = true;
      }
   }
   if (closedMeanwhile)
   {
      connection->closeSSHChannel(agentChannelId);
      error = ERR_REMOTE_CONNECT_FAILED;
   }

   if (error == ERR_SUCCESS)
   {
      reply.setField(VID_RCC, RCC_SUCCESS);
      reply.setField(VID_CHANNEL_ID, clientChannelId);
      sendMessage(reply);
      writeAuditLog(L"SYSCFG", true, node->getId(), L"Created SSH terminal session to %ls port %u as user \"%ls\" via %ls [%u] (client channel %u)",
                    addressText, port, credentials.login.c_str(), proxyNode->getName(), proxyNode->getId(), clientChannelId);
      debugPrintf(3, L"Created SSH terminal session to %ls [%u] via node %ls [%u] (agent channel = %u, client channel = %u)", node->getName(),
                  node->getId(), proxyNode->getName(), proxyNode->getId(), agentChannelId, clientChannelId);
      return;
   }

   connection->setTcpProxyCallback(nullptr);
   if (closedMeanwhile)
      debugPrintf(4, L"SSH terminal to node %ls [%u] via %ls [%u] closed before setup completed", node->getName(), node->getId(),
                  proxyNode->getName(), proxyNode->getId());
   else
      debugPrintf(4, L"SSH terminal to node %ls [%u] via %ls [%u] setup failed (%ls)", node->getName(), node->getId(), proxyNode->getName(),
                  proxyNode->getId(), AgentErrorCodeToText(error));
   reply.setField(VID_RCC, AgentErrorToRCC(error));
   sendMessage(reply);
}

void ClientSession::resizeSshTerminal(const OVCPMessage &request)
{
   if (!IsValidTerminalSize(request))
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   uint32_t clientChannelId = request.getFieldAsUInt32(VID_CHANNEL_ID);
   std::shared_ptr<AgentConnectionEx> connection;
   uint32_t agentChannelId = 0;
   {
      LockGuard guard(m_tcpProxyLock);
      auto entry = std::find_if(m_tcpProxies.begin(), m_tcpProxies.end(),
                                [clientChannelId](const TcpProxy &p) { return (p.clientChannelId == clientChannelId) && p.sshTerminal; });
      if (entry != m_tcpProxies.end())
      {
         connection = entry->agentConnection;
         agentChannelId = entry->agentChannelId;
      }
   }
   if (connection == nullptr)
   {
      debugPrintf(5, L"Resize request for unknown SSH terminal channel %u", clientChannelId);
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   int width = request.getFieldAsInt32(VID_WIDTH);
   int height = request.getFieldAsInt32(VID_HEIGHT);
   uint32_t error = connection->resizeSSHChannel(agentChannelId, width, height);
   debugPrintf(6, L"SSH terminal channel %u resized to %dx%d (%ls)", clientChannelId, width, height, AgentErrorCodeToText(error));
   sendResult(request.getId(), AgentErrorToRCC(error));
}

void ClientSession::onSshTerminalData(uint32_t clientChannelId, const void *data, size_t size, bool errorIndicator)
{
   std::shared_ptr<AgentConnectionEx> detached;
   {
      LockGuard guard(m_tcpProxyLock);
      auto entry = std::find_if(m_tcpProxies.begin(), m_tcpProxies.end(),
                                [clientChannelId](const TcpProxy &p) { return (p.clientChannelId == clientChannelId) && p.sshTerminal; });
      if (entry == m_tcpProxies.end())
         return;
      if (size == 0)
      {
         debugPrintf(5, L"Received SSH terminal channel %u close notification", clientChannelId);
         detached = entry->agentConnection;
         m_tcpProxies.erase(entry);
      }
      sendTcpProxyDataToClient(clientChannelId, data, size, errorIndicator);
   }
   if (detached != nullptr)
      detached->setTcpProxyCallback(nullptr);
}
