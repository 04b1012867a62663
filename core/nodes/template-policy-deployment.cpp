// The agent policies of a template deployed to and removed from its nodes:
// each node's work queued in order on the main pool, the agent's inventory
// deciding what a check deploys.
#include "ovcore-classes-template.h"
#include "ovcore-comm-agent-policy.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-agent-policy-removal.h"
#include "ovcore-nodes-node.h"

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <cstring>

// "AgentPolicyDeployment_<node id>": all policy work of one node in order.
static String DeploymentKey(const Node &node)
{
   wchar_t key[64];
   swprintf(key, 64, L"AgentPolicyDeployment_%u", node.getId());
   return String(key);
}

static String PolicyDebugId(const Node &node, const wchar_t *templateName, const GenericAgentPolicy &policy)
{
   wchar_t debugId[256];
   swprintf(debugId, 256, L"%ls [%u] from %ls/%ls", node.getName(), node.getId(), templateName, policy.getName());
   return String(debugId);
}

void Template::queueDeployment(const std::shared_ptr<GenericAgentPolicy> &policy, const std::shared_ptr<Node> &node, bool forceInstall,
                               AgentPolicyInfo *inventory, int inventoryIndex)
{
   auto data = std::make_shared<AgentPolicyDeploymentData>();
   data->node = node;
   data->forceInstall = forceInstall;
   data->newTypeFormat = (node->getCapabilities() & NC_IS_NEW_POLICY_TYPES) != 0;
   data->debugId = PolicyDebugId(*node, name, *policy);
   if ((inventory != nullptr) && (inventoryIndex >= 0))
   {
      data->currVersion = static_cast<uint32_t>(inventory->getVersion(inventoryIndex));
      const uint8_t *hash = inventory->getHash(inventoryIndex);
      if (hash != nullptr)
         memcpy(data->currHash, hash, sizeof(data->currHash));
   }
   ThreadPoolExecuteSerialized(g_mainThreadPool, DeploymentKey(*node).cstr(), [policy, data] { policy->deploy(data); });
}

void Template::queueRemoval(const GenericAgentPolicy &policy, const std::shared_ptr<NetObj> &object)
{
   auto node = std::static_pointer_cast<Node>(object);
   auto data = std::make_shared<AgentPolicyRemovalData>();
   data->node = node;
   data->guid = policy.getGuid();
   wcslcpy(data->policyType, policy.getType(), MAX_POLICY_TYPE);
   data->newTypeFormat = (node->getCapabilities() & NC_IS_NEW_POLICY_TYPES) != 0;
   data->debugId = PolicyDebugId(*node, name, policy);
   ThreadPoolExecuteSerialized(g_mainThreadPool, DeploymentKey(*node).cstr(), [data] { RemoveAgentPolicy(data); });
}

void Template::forceDeployPolicies(const std::shared_ptr<NetObj> &object)
{
   auto node = std::static_pointer_cast<Node>(object);
   m_mutex.lock();
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      queueDeployment(policy, node, true, nullptr, -1);
   m_mutex.unlock();
   setModified(CHANGE_AGENT_POLICIES, false);
}

static int FindInInventory(AgentPolicyInfo *inventory, const uuid &guid)
{
   for (int i = 0; (inventory != nullptr) && (i < inventory->size()); i++)
      if (inventory->getGuid(i).equals(guid))
         return i;
   return -1;
}

void Template::checkPolicyDeployment(const std::shared_ptr<Node> &node, AgentPolicyInfo *inventory)
{
   if (IsServerFlagSet(AF_SHUTDOWN) || (node->getAgentConnection() == nullptr))
      return;
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
   {
      node->sendPollerMsg(L"      Scheduling deployment policy %ls from template %ls\r\n", policy->getName(), name);
      queueDeployment(policy, node, false, inventory, FindInInventory(inventory, policy->getGuid()));
   }
}

void Template::applyPolicyChanges()
{
   applyPolicyChanges(getNodesForPolicies());
}

void Template::applyPolicyChanges(const SharedObjectArray<NetObj> &nodes)
{
   for (const std::shared_ptr<NetObj> &object : nodes)
   {
      if (IsServerFlagSet(AF_SHUTDOWN))
         break;
      std::shared_ptr<Node> node = std::static_pointer_cast<Node>(object);
      std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
      AgentPolicyInfo *inventory = nullptr;
      if ((connection == nullptr) || (connection->getPolicyInventory(&inventory) != ERR_SUCCESS))
         continue;
      checkPolicyDeployment(node, inventory);
      delete inventory;
   }
}

void Template::forceApplyPolicyChanges()
{
   SharedObjectArray<NetObj> nodes = getNodesForPolicies();
   if (nodes.isEmpty() || IsServerFlagSet(AF_SHUTDOWN))
      return;
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<NetObj> &node : nodes)
      for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
         queueDeployment(policy, std::static_pointer_cast<Node>(node), true, nullptr, -1);
}

void Template::removeAllPolicies(const std::shared_ptr<NetObj> &node)
{
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      queueRemoval(*policy, node);
}
