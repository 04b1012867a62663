// An agent's configuration read for a client: from the agent when it
// answers, else the copy the configuration cache kept of it.
#include "ovcore-nodes-agent-config-cache.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#define DEBUG_TAG L"node.agent"

// The agent's configuration (UTF-8, new for the caller) from the agent,
// else the cached copy with the time it was cached; access denied by the
// agent is answered as it is.
uint32_t Node::readAgentConfiguration(AgentConfigType type, char **content, int64_t *updateTime)
{
   *content = nullptr;
   *updateTime = 0;
   uint32_t rcc = ERR_NOT_CONNECTED;
   std::shared_ptr<AgentConnectionEx> connection = createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Node::readAgentConfiguration(%ls [%u]): agent connection not available, trying cached copy", name,
                      id);
   }
   else
   {
      rcc = (type == AGENT_CONFIG_MAIN) ? connection->readConfigFile(content) : connection->readEffectiveConfig(content);
      connection->disconnect();
      if (rcc == ERR_SUCCESS)
      {
         updateAgentConfigCache(type, *content);
         return ERR_SUCCESS;
      }
      if (rcc == ERR_ACCESS_DENIED)
         return rcc;
      ovlog_debug_tag(DEBUG_TAG, 5,
                      L"Node::readAgentConfiguration(%ls [%u]): cannot read configuration from agent (%ls), trying cached copy", name, id,
                      AgentErrorCodeToText(rcc));
   }
   std::string cached;
   time_t cachedTime;
   if (!ReadAgentConfigCache(id, type, &cached, &cachedTime))
      return rcc;
   *content = MemCopyStringA(cached.c_str());
   *updateTime = static_cast<int64_t>(cachedTime);
   return ERR_SUCCESS;
}
