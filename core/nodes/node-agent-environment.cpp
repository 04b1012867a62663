// The agent's environment variables, kept on the node as custom attributes
// "AgentEnv:<name>": sent to every new link and again whenever one changes.
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-node.h"
#include "node-agent-link-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovstrmap.h>
#include <ovthreadpool.h>

#include <cwchar>
#include <memory>

#define ENVIRONMENT_DEBUG_TAG L"node.agent"

static const wchar_t AGENT_ENV_PREFIX[] = L"AgentEnv:";
static const size_t AGENT_ENV_PREFIX_LENGTH = 9;

// A bare prefix names no variable.
static bool IsAgentEnvironmentAttribute(const wchar_t *name)
{
   return !wcsncmp(name, AGENT_ENV_PREFIX, AGENT_ENV_PREFIX_LENGTH) && (name[AGENT_ENV_PREFIX_LENGTH] != 0);
}

void NodeAgentLinkSteps::syncEnvironmentWithAgent(Node &node, AgentConnection *connection)
{
   StringMap variables;
   std::unique_ptr<StringMap> none(node.getCustomAttributes(
       [](const wchar_t *name, const CustomAttribute *attribute, void *context)
       {
          if (IsAgentEnvironmentAttribute(name))
             static_cast<StringMap *>(context)->set(name + AGENT_ENV_PREFIX_LENGTH,
                                                    (attribute->value.cstr() != nullptr) ? attribute->value.cstr() : L"");
          return false;
       },
       &variables));
   if (variables.size() == 0)
      return;
   uint32_t rcc = connection->setEnvironmentVariables(variables);
   if (rcc == ERR_SUCCESS)
      ovlog_debug_tag(ENVIRONMENT_DEBUG_TAG, 5, L"Node::syncEnvironmentWithAgent(%ls [%u]): %d environment variables sent to agent",
                      node.getName(), node.id, variables.size());
   else
      ovlog_debug_tag(ENVIRONMENT_DEBUG_TAG, 5, L"Node::syncEnvironmentWithAgent(%ls [%u]): failed to send environment variables (%ls)",
                      node.getName(), node.id, AgentErrorCodeToText(rcc));
}

static void SyncEnvironmentTask(std::shared_ptr<Node> node)
{
   std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
   if (connection != nullptr)
      NodeAgentLinkSteps::syncEnvironmentWithAgent(*node, connection.get());
}

void Node::onCustomAttributeChange(const wchar_t *name, const wchar_t *value)
{
   NetObj::onCustomAttributeChange(name, value);
   // A node still being loaded has no agent link to tell.
   if (!IsAgentEnvironmentAttribute(name) || g_objectsLoading || (g_mainThreadPool == nullptr))
      return;
   std::shared_ptr<NetObj> object = self();
   if (object != nullptr)
      ThreadPoolExecute(g_mainThreadPool, SyncEnvironmentTask, std::static_pointer_cast<Node>(object));
}
