// An agent's configuration read for a client: from the agent when it
// answers, else the copy the configuration cache kept of it.
#include "ovcore-nodes-node.h"
#include "zone-list-store.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#define DEBUG_TAG L"node.agent"

// The cached copy and when it was cached; false without a row.
static bool ReadCachedAgentConfig(uint32_t nodeId, AgentConfigType type, String *content, int64_t *updateTime)
{
   bool found = false;
   ReadZoneListRows(
       L"SELECT update_time,content FROM agent_config_cache WHERE node_id=? AND config_type=?",
       [nodeId, type](db_statement_t *statement)
       {
          DBBind(statement, 1, DB_SQLTYPE_INTEGER, nodeId);
          DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
       },
       [&found, content, updateTime](db_result_t *result, int row)
       {
          found = true;
          *updateTime = DBGetFieldInt64(result, row, 0);
          *content = DBGetFieldAsString(result, row, 1);
       });
   return found;
}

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
   String cached;
   if (!ReadCachedAgentConfig(id, type, &cached, updateTime))
      return rcc;
   *content = decryptSecret(cached.cstr()).getUTF8String();
   return ERR_SUCCESS;
}
