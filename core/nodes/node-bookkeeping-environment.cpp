// The environment a node's agent runs its commands with: the node's
// "AgentEnv:<name>" custom attributes.
#include "ovcore-nodes-node.h"
#include "ovcore-server.h"

#include <ovsrv-agent-connection.h>
#include <ovstrmap.h>
#include <ovthreadpool.h>

#include <cwchar>
#include <memory>

static const wchar_t AGENT_ENV_PREFIX[] = L"AgentEnv:";
static const size_t AGENT_ENV_PREFIX_LENGTH = 9;

static bool IsAgentEnvironmentAttribute(const wchar_t *name)
{
   return (wcsncmp(name, AGENT_ENV_PREFIX, AGENT_ENV_PREFIX_LENGTH) == 0) && (name[AGENT_ENV_PREFIX_LENGTH] != 0);
}

void Node::onCustomAttributeChange(const wchar_t *name, const wchar_t *value)
{
   DataCollectionTarget::onCustomAttributeChange(name, value);
   // A node still being loaded has no agent link to tell.
   if (!IsAgentEnvironmentAttribute(name) || g_objectsLoading)
      return;
   // Runs with the attribute lock held: the agent is told from a pool
   // thread, which keeps the node alive until it is done.
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(self());
   ThreadPoolExecute(g_mainThreadPool,
                     [node]()
                     {
                        std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection();
                        if (connection != nullptr)
                           node->syncEnvironmentWithAgent(connection.get());
                     });
}

void Node::syncEnvironmentWithAgent(AgentConnection *connection)
{
   std::unique_ptr<StringMap> attributes(getCustomAttributes(
       [](const wchar_t *name, const CustomAttribute *, void *) { return IsAgentEnvironmentAttribute(name); }, nullptr));
   StringMap variables;
   for (KeyValuePair<const wchar_t> attribute : *attributes)
      variables.set(attribute.key + AGENT_ENV_PREFIX_LENGTH, attribute.value);
   connection->setEnvironmentVariables(variables);
}
