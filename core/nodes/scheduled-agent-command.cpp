// The scheduled task "Agent.ExecuteCommand": an agent action run on a node,
// or on every node below an object, as the task's owner may. Each node gets
// a connection of its own, one node after the other.
#include "ovcore-nodes-agent-tasks.h"

#include "ovcore-nodes-child-nodes.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-config-tools-commandline.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>

#define DEBUG_TAG L"agent"

static SharedObjectArray<Node> TargetNodes(const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   SharedObjectArray<Node> nodes;
   if (object->getObjectClass() == OBJECT_NODE)
      nodes.add(std::static_pointer_cast<Node>(object));
   else
      AddChildNodesToList(*object, &nodes, userId);
   return nodes;
}

static void ExecuteOnNode(Node *node, const wchar_t *commandLine, uint32_t userId)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteScheduledAgentCommand: scheduled execution of command \"%ls\" on node %ls [%u]", commandLine,
                   node->getName(), node->getId());
   if (!node->checkAccessRights(userId, ACCESS_CONTROL))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledAgentCommand: user [%u] has no control rights on node %ls [%u]", userId,
                      node->getName(), node->getId());
      return;
   }
   std::shared_ptr<AgentConnection> connection = node->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledAgentCommand: cannot create agent connection to node %ls [%u]", node->getName(),
                      node->getId());
      return;
   }
   StringList args = SplitCommandLine(commandLine);
   String action = args.get(0);
   args.remove(0);
   uint32_t rcc = connection->executeCommand(action, args);
   ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledAgentCommand: scheduled command execution on node %ls [%u] by user [%u]: %ls",
                   node->getName(), node->getId(), userId, AgentErrorCodeToText(rcc));
   connection->disconnect();
}

void ExecuteAgentCommandTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   const wchar_t *commandLine = (parameters->m_persistentData != nullptr) ? parameters->m_persistentData : L"";
   uint32_t objectId = parameters->m_objectId;
   uint32_t userId = parameters->m_userId;
   ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteScheduledAgentCommand: requested scheduled execution of command \"%ls\" on object [%u]",
                   commandLine, objectId);

   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledAgentCommand: invalid object ID [%u]", objectId);
      return;
   }
   if (!object->checkAccessRights(userId, ACCESS_READ))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledAgentCommand: user [%u] has no read access to object %ls [%u]", userId,
                      object->getName(), objectId);
      return;
   }
   SharedObjectArray<Node> nodes = TargetNodes(object, userId);
   for (int i = 0; i < nodes.size(); i++)
      ExecuteOnNode(nodes.get(i), commandLine, userId);
}
