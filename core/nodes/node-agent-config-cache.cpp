// The node's cached copies of its agent's configuration: one row per node
// and type, written with one insert-or-update so two writers never collide
// on the key, and the content sealed because it holds the agent's secrets.
#include "ovcore-kernel-db-merge.h"
#include "ovcore-nodes-agent-config-cache.h"
#include "ovcore-nodes-node.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovheap.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovtext.h>

#include <openssl/evp.h>

#include <cstring>
#include <vector>

#define CONFIG_CACHE_DEBUG_TAG L"node.agent"

static std::string ConfigCacheLogin(uint32_t nodeId)
{
   return "agent-config-" + std::to_string(nodeId);
}

// Empty when the text cannot be sealed.
static std::string SealConfigContent(uint32_t nodeId, const char *content)
{
   // The prefix, then salt, text and tag (32 bytes besides the text) in Base64.
   size_t size = sizeof(ENCRYPTED_PASSWORD_PREFIX) + ((32 + strlen(content) + 2) / 3) * 4 + 1;
   std::vector<char> sealed(size);
   if (!EncryptPasswordA(ConfigCacheLogin(nodeId).c_str(), content, sealed.data(), size))
      return std::string();
   return std::string(sealed.data());
}

static String ContentHash(const char *content)
{
   uint8_t hash[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   EVP_Digest(content, strlen(content), hash, &size, EVP_md5(), nullptr);
   wchar_t text[EVP_MAX_MD_SIZE * 2 + 1];
   BinToStrExW(hash, size, text, 0);
   return String(text);
}

// The stored hash, or empty when there is no row or it cannot be read.
static String StoredContentHash(db_handle_t *hdb, uint32_t nodeId, AgentConfigType type)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT content_hash FROM agent_config_cache WHERE node_id=? AND config_type=?");
   if (statement == nullptr)
      return String();
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, nodeId);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
   db_result_t *result = DBSelectPrepared(statement);
   String hash;
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
   {
      wchar_t text[64];
      hash = DBGetField(result, 0, 0, text, 64);
   }
   DBFreeResult(result);
   DBFreeStatement(statement);
   return hash;
}

void Node::updateAgentConfigCache(AgentConfigType type, const char *content)
{
   if (content == nullptr)
      return;
   String hash = ContentHash(content);
   std::string sealed = SealConfigContent(id, content);
   if (sealed.empty())
      return;
   PooledConnection hdb;
   String storedHash = StoredContentHash(hdb, id, type);
   if (!storedHash.isEmpty() && !storedHash.equals(hash))
      ovlog_debug_tag(CONFIG_CACHE_DEBUG_TAG, 6, L"Node::updateAgentConfigCache(%ls [%u]): cached %ls configuration updated", getName(), id,
                      (type == AGENT_CONFIG_MAIN) ? L"master" : L"effective");
   static const wchar_t *const columns[] = {L"update_time", L"content_hash", L"content", nullptr};
   DBStatementOwner statement = DBPrepareMerge(hdb, L"agent_config_cache", L"node_id,config_type", id, columns);
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(time(nullptr)));
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, hash, DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(sealed.c_str()), DB_BIND_STATIC);
      DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, id);
      DBBind(statement.get(), 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
      DBExecute(statement.get());
   }
}

bool ReadAgentConfigCache(uint32_t nodeId, AgentConfigType type, std::string *content, time_t *updateTime)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT content,update_time FROM agent_config_cache WHERE node_id=? AND config_type=?");
   bool found = false;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, nodeId);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(type));
      db_result_t *result = DBSelectPrepared(statement);
      if ((result != nullptr) && (DBGetNumRows(result) > 0))
      {
         char *stored = DBGetFieldUTF8(result, 0, 0, nullptr, 0);
         if (stored != nullptr)
         {
            std::vector<char> opened(strlen(stored) + 1);
            DecryptPasswordA(ConfigCacheLogin(nodeId).c_str(), stored, opened.data(), opened.size());
            *content = opened.data();
            *updateTime = static_cast<time_t>(DBGetFieldInt64(result, 0, 1));
            found = true;
            MemFree(stored);
         }
      }
      DBFreeResult(result);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}
