// The last configuration each node's agent reported, kept so that clients
// see it while the agent cannot be reached. The text is stored encrypted
// under the node's GUID, like the node's other secrets: agent
// configurations hold passwords.
#include "ovcore-config-tools-merge.h"
#include "ovcore-nodes-node.h"

#include <ovdb.h>

void Node::updateAgentConfigCache(AgentConfigType type, const char *content)
{
   if (content == nullptr)
      return;
   String stored;
   if (!encryptSecret(content, &stored))
      return;
   static const wchar_t *const columns[] = {L"update_time", L"content_hash", L"content", nullptr};
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepareMerge(hdb, L"agent_config_cache", L"node_id,config_type", id, columns);
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(time(nullptr)));
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, L"", DB_BIND_STATIC);
      DBBind(statement, 3, DB_SQLTYPE_TEXT, stored.cstr(), DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, id);
      DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
      DBExecute(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
}
