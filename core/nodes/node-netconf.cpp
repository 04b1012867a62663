// NETCONF RPC batches that a node's NETCONF proxy agent runs on one session
// to the device.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#include <algorithm>
#include <memory>

#define NETCONF_RPC_DEBUG_TAG L"netconf"

NetconfTarget Node::getNetconfTarget() const
{
   LockGuard guard(m_mutex);
   return NetconfTarget{m_primaryIpAddress, m_remoteAccess.netconfPort, m_remoteAccess.sshLogin, m_remoteAccess.sshPassword, m_remoteAccess.sshKeyId};
}

static OVCPMessage *SendNetconfRpcBatch(AgentConnectionEx *connection, const NetconfTarget &target, int count, const char *const *requests,
                                        uint32_t timeout)
{
   OVCPMessage request(CMD_NETCONF_EXECUTE_RPC, 0, connection->getProtocolVersion());
   SetSSHTargetFields(&request, target.address, target.port, target.login, target.password, target.keyId);
   request.setField(VID_TIMEOUT, timeout);
   request.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(count));
   for (int i = 0; i < count; i++)
   {
      if (requests[i] != nullptr)
         request.setFieldFromUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i), requests[i]);
   }
   // The agent gives each RPC the time-out, one after the other on one session.
   return connection->customRequestWithWork(&request, static_cast<uint64_t>(timeout) * static_cast<uint64_t>(std::max(count, 0)));
}

int ExecuteNetconfRpcBatch(Node *node, int count, const char *const *requests, char **replies, uint32_t timeout, uint32_t *error)
{
   for (int i = 0; i < count; i++)
      replies[i] = nullptr;
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(node->getEffectiveProxy(ProxyKind::NETCONF), OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(NETCONF_RPC_DEBUG_TAG, 6, L"ExecuteNetconfRpcBatch(%ls [%u]): invalid NETCONF proxy node", node->getName(),
                      node->getId());
      *error = ERR_CONNECT_FAILED;
      return -1;
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(NETCONF_PROXY);
   if (connection == nullptr)
   {
      ovlog_debug_tag(NETCONF_RPC_DEBUG_TAG, 6, L"ExecuteNetconfRpcBatch(%ls [%u]): cannot acquire connection to proxy agent",
                      node->getName(), node->getId());
      *error = ERR_CONNECT_FAILED;
      return -1;
   }
   NetconfTarget target = node->getNetconfTarget();
   if (!connection->canCarryPassword(target.password, L"NETCONF RPC batch"))
   {
      *error = ERR_ENCRYPTION_REQUIRED;
      return -1;
   }

   std::unique_ptr<OVCPMessage> reply(SendNetconfRpcBatch(connection.get(), target, count, requests, timeout));
   if (reply == nullptr)
   {
      ovlog_debug_tag(NETCONF_RPC_DEBUG_TAG, 6, L"ExecuteNetconfRpcBatch(%ls [%u]): timeout waiting for proxy agent response",
                      node->getName(), node->getId());
      *error = ERR_REQUEST_TIMEOUT;
      return -1;
   }
   *error = reply->getFieldAsUInt32(VID_RCC);
   int received = std::max(0, std::min(reply->getFieldAsInt32(VID_NUM_ELEMENTS), count));
   for (int i = 0; i < received; i++)
      replies[i] = reply->getFieldAsUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i));
   if (*error != ERR_SUCCESS)
   {
      ovlog_debug_tag(NETCONF_RPC_DEBUG_TAG, 6, L"ExecuteNetconfRpcBatch(%ls [%u]): agent error %u (%ls)", node->getName(), node->getId(),
                      *error, AgentErrorCodeToText(*error));
   }
   return ((received > 0) || (*error == ERR_SUCCESS)) ? received : -1;
}

char *ExecuteNetconfRpc(Node *node, const char *request, uint32_t timeout, uint32_t *error)
{
   char *reply;
   ExecuteNetconfRpcBatch(node, 1, &request, &reply, timeout, error);
   return reply;
}
