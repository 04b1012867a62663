// Stored SSH key pairs: listed and read by any user, since node settings
// name them, and generated, imported, changed and deleted with the SSH key
// right. Only the public half is ever answered.
#include "device-access-registries.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-comm-ssh-keys.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

#include <vector>

namespace
{
const ResultAnswer SSH_KEY_ANSWERS[] = {
   {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400,
    "Invalid private key. Expected an unencrypted OpenSSH private key (convert with ssh-keygen -p -N \"\" -f <file>)"},
   {RCC_INVALID_OBJECT_NAME, ANY_OPERATION, 400, "Invalid name"},
   {RCC_INVALID_SSH_KEY_ID, ANY_OPERATION, 404, nullptr},
};

// The request document of a change, which must be an object; null for 400
// without body.
json_t *GetKeyDocument(Context *context, const char *handlerName)
{
   json_t *request = RequireRequestDocument(context, handlerName);
   return json_is_object(request) ? request : nullptr;
}

// The store's result of a change: audited and answered with the key, or
// the failure's answer.
int AnswerKeyChange(Context *context, uint32_t rcc, uint32_t id, const wchar_t *auditFormat, int status)
{
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, SSH_KEY_ANSWERS, ANY_OPERATION, rcc, "Internal error");
   context->writeAuditLog(L"SYSCFG", true, 0, auditFormat, id);
   json_t *key = GetSshKeyByIdAsJson(id);
   return (key != nullptr) ? AnswerWithDocument(context, key, status) : status;
}

json_t *NodeIdsAsJson(const std::vector<uint32_t> &nodes)
{
   json_t *ids = json_array();
   for (uint32_t id : nodes)
      json_array_append_new(ids, json_integer(id));
   return ids;
}
} // namespace

int H_SshKeyList(Context *context)
{
   return AnswerWithDocument(context, GetSshKeysAsJson(context->getQueryParameterAsBoolean("includePublicKey", false)), 200);
}

int H_SshKeyDetails(Context *context)
{
   uint32_t id = context->getPlaceholderValueAsUInt32(L"key-id", 0);
   if (id == 0)
      return 400;
   json_t *key = GetSshKeyByIdAsJson(id);
   return (key != nullptr) ? AnswerWithDocument(context, key, 200) : 404;
}

int H_SshKeyCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION))
      return 403;
   json_t *request = GetKeyDocument(context, "H_SshKeyCreate");
   if (request == nullptr)
      return 400;
   uint32_t id = 0;
   uint32_t rcc;
   if (json_object_get(request, "privateKey") != nullptr)
      rcc = CreateOrEditSshKey(0, request, &id);
   else
      rcc = GenerateSshKey(GetJsonText(request, "name").cstr(), &id);
   return AnswerKeyChange(context, rcc, id, L"SSH key [%u] created", 201);
}

int H_SshKeyUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"key-id", 0);
   if (id == 0)
      return 400;
   json_t *request = GetKeyDocument(context, "H_SshKeyUpdate");
   if (request == nullptr)
      return 400;
   uint32_t newId = 0;
   return AnswerKeyChange(context, CreateOrEditSshKey(id, request, &newId), id, L"SSH key [%u] updated", 200);
}

int H_SshKeyDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"key-id", 0);
   if (id == 0)
      return 400;
   std::vector<uint32_t> nodes;
   uint32_t rcc = DeleteSshKey(id, context->getQueryParameterAsBoolean("force", false), &nodes);
   if (rcc == RCC_INVALID_SSH_KEY_ID)
      return 404;
   if (rcc == RCC_SSH_KEY_IN_USE)
      return AnswerWithDocument(context, json_pack("{s:s, s:o}", "reason", "SSH key is in use", "nodesInUse", NodeIdsAsJson(nodes)), 409);
   context->writeAuditLog(L"SYSCFG", true, 0, L"SSH key [%u] deleted", id);
   return 204;
}
