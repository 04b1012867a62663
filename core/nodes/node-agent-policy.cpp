// The agent's installed policies against the templates of the node: the
// node's own templates and those of the clusters it belongs to. Removals
// and deployments of one node run one after the other on the main pool.
#include "ovcore-classes-template.h"
#include "ovcore-comm-agent-policy.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-agent-policy-removal.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <memory>
#include <vector>

// The templates of the node and of its parent clusters, taken from
// snapshots of the parent lists so no list lock is held while the
// templates are asked.
static std::vector<std::shared_ptr<Template>> PolicyTemplates(const Node &node)
{
   std::vector<std::shared_ptr<Template>> templates;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(node.getParents(-1));
   for (const std::shared_ptr<NetObj> &parent : *parents)
   {
      if (parent->getObjectClass() == OBJECT_TEMPLATE)
      {
         templates.push_back(std::static_pointer_cast<Template>(parent));
      }
      else if (parent->getObjectClass() == OBJECT_CLUSTER)
      {
         std::unique_ptr<SharedObjectArray<NetObj>> clusterTemplates(parent->getParents(OBJECT_TEMPLATE));
         for (const std::shared_ptr<NetObj> &clusterTemplate : *clusterTemplates)
            templates.push_back(std::static_pointer_cast<Template>(clusterTemplate));
      }
   }
   return templates;
}

static bool IsPolicyAccountedFor(const std::vector<std::shared_ptr<Template>> &templates, const uuid &guid)
{
   for (const std::shared_ptr<Template> &t : templates)
      if (t->hasPolicy(guid))
         return true;
   return false;
}

static void QueuePolicyRemoval(const std::shared_ptr<Node> &node, const AgentPolicyInfo &inventory, int index)
{
   auto data = std::make_shared<AgentPolicyRemovalData>();
   data->node = node;
   data->guid = inventory.getGuid(index);
   const wchar_t *type = inventory.getType(index);
   wcslcpy(data->policyType, (type != nullptr) ? type : L"", MAX_POLICY_TYPE);
   data->newTypeFormat = (node->getCapabilities() & NC_IS_NEW_POLICY_TYPES) != 0;
   wchar_t debugId[256];
   swprintf(debugId, 256, L"%ls [%u] from %ls/%ls", node->getName(), node->getId(), L"unknown", data->guid.toString().cstr());
   data->debugId = debugId;
   wchar_t key[64];
   swprintf(key, 64, L"AgentPolicyDeployment_%u", node->getId());
   ThreadPoolExecuteSerialized(g_mainThreadPool, key, [data] { RemoveAgentPolicy(data); });
}

void Node::checkAgentPolicyBinding(const std::shared_ptr<AgentConnectionEx> &connection)
{
   sendPollerMsg(L"   Checking agent policy deployment\r\n");
   AgentPolicyInfo *received = nullptr;
   uint32_t rcc = connection->getPolicyInventory(&received);
   if (rcc != ERR_SUCCESS)
   {
      sendPollerMsg(L"\x7Fw      Cannot get policy inventory from agent (%ls)\r\n", AgentErrorCodeToText(rcc));
      ovlog_debug_tag(L"poll.conf", 5, L"ConfPoll(%ls): AgentConnection::getPolicyInventory() failed: rcc=%d", getName(),
                      static_cast<int>(rcc));
      return;
   }
   std::unique_ptr<AgentPolicyInfo> inventory(received);
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(self());
   std::vector<std::shared_ptr<Template>> templates = PolicyTemplates(*this);
   for (int i = 0; i < inventory->size(); i++)
   {
      uuid guid = inventory->getGuid(i);
      if (IsPolicyAccountedFor(templates, guid))
         continue;
      sendPollerMsg(L"      Removing policy %ls from agent\r\n", guid.toString().cstr());
      QueuePolicyRemoval(node, *inventory, i);
   }
   for (const std::shared_ptr<Template> &t : templates)
      t->checkPolicyDeployment(node, inventory.get());
   if (inventory->isNewTypeFormat())
      updateCapabilities(NC_IS_NEW_POLICY_TYPES, true);
}
