// The client's reads of a node agent's configuration (its file or the
// configuration it effectively runs) and the upload of a new file, with the
// optional agent restart. A configuration file carries the agent's secrets,
// so the audit log keeps only its size and SHA-256.
#include "ovcore-nodes-agent-config-cache.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>

#include <jansson.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>

namespace
{
uint32_t ReadResultCode(uint32_t agentError)
{
   switch (agentError)
   {
   case ERR_SUCCESS:
      return RCC_SUCCESS;
   case ERR_ACCESS_DENIED:
      return RCC_ACCESS_DENIED;
   case ERR_UNKNOWN_COMMAND:
      return RCC_NOT_IMPLEMENTED;
   default:
      return RCC_COMM_FAILURE;
   }
}

uint32_t WriteResultCode(uint32_t agentError)
{
   switch (agentError)
   {
   case ERR_SUCCESS:
      return RCC_SUCCESS;
   case ERR_ACCESS_DENIED:
      return RCC_ACCESS_DENIED;
   case ERR_IO_FAILURE:
      return RCC_IO_ERROR;
   case ERR_MALFORMED_COMMAND:
      return RCC_INTERNAL_ERROR;
   default:
      return RCC_COMM_FAILURE;
   }
}

// "size N bytes, SHA-256 <hex>": what the audit log may know of a file.
json_t *ConfigFileFingerprint(const char *content)
{
   size_t size = strlen(content);
   uint8_t hash[SHA256_DIGEST_LENGTH];
   SHA256(reinterpret_cast<const uint8_t *>(content), size, hash);
   char hex[SHA256_DIGEST_LENGTH * 2 + 1];
   BinToStrA(hash, sizeof(hash), hex);
   char text[128];
   snprintf(text, sizeof(text), "size %zu bytes, SHA-256 %s", size, hex);
   return json_string(text);
}

// The node of the request's object, with the reply's code when there is none.
std::shared_ptr<Node> RequestedNode(const OVCPMessage &request, uint32_t *rcc)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      *rcc = RCC_INVALID_OBJECT_ID;
      return nullptr;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      *rcc = RCC_INCOMPATIBLE_OPERATION;
      return nullptr;
   }
   return std::static_pointer_cast<Node>(object);
}
} // namespace

void ClientSession::readAgentConfiguration(const OVCPMessage &request, bool effective)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc = RCC_SUCCESS;
   std::shared_ptr<Node> node = RequestedNode(request, &rcc);
   if ((node != nullptr) && !node->checkAccessRights(getUserId(), OBJECT_ACCESS_READ_AGENT))
      rcc = RCC_ACCESS_DENIED;
   if (rcc != RCC_SUCCESS)
   {
      response.setField(VID_RCC, rcc);
      sendMessage(response);
      return;
   }

   char *content = nullptr;
   int64_t cacheTime = 0;
   rcc = ReadResultCode(node->readAgentConfiguration(effective ? AGENT_CONFIG_EFFECTIVE : AGENT_CONFIG_MAIN, &content, &cacheTime));
   response.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      if (content != nullptr)
         response.setFieldFromUtf8String(VID_CONFIG_FILE, content);
      response.setField(VID_CONFIG_FROM_CACHE, static_cast<int16_t>((cacheTime != 0) ? 1 : 0));
      if (cacheTime != 0)
         response.setField(VID_TIMESTAMP, cacheTime);
   }
   free(content);
   sendMessage(response);
}

void ClientSession::writeAgentConfigFile(const OVCPMessage &request)
{
   uint32_t rcc = RCC_SUCCESS;
   std::shared_ptr<Node> node = RequestedNode(request, &rcc);
   if (node == nullptr)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   if (!node->checkAccessRights(getUserId(), OBJECT_ACCESS_CONFIGURE_AGENT))
   {
      writeAuditLog(L"SYSCFG", false, node->getId(), L"Access denied on uploading agent configuration file to \"%ls\"", node->getName());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   if (connection == nullptr)
   {
      sendResult(request.getId(), RCC_COMM_FAILURE);
      return;
   }
   char *content = request.getFieldAsUtf8String(VID_CONFIG_FILE);
   const char *text = (content != nullptr) ? content : "";
   uint32_t agentError = connection->writeConfigFile(text);
   if (agentError == ERR_SUCCESS)
   {
      json_t *fingerprint = ConfigFileFingerprint(text);
      writeAuditLogWithValues(L"SYSCFG", true, node->getId(), nullptr, fingerprint,
                              L"New agent configuration file successfully uploaded to \"%ls\"", node->getName());
      json_decref(fingerprint);
      node->updateAgentConfigCache(AGENT_CONFIG_MAIN, text);
      if (request.getFieldAsUInt16(VID_APPLY_FLAG) != 0)
      {
         agentError = connection->executeCommand(L"Agent.Restart", StringList());
         writeAuditLog(L"SYSCFG", true, node->getId(), L"Agent on \"%ls\" restarted", node->getName());
      }
   }
   free(content);
   sendResult(request.getId(), WriteResultCode(agentError));
}
