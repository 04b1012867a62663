// Event processing policy chains: listed, created, read with their rules,
// renamed or given a new access list, deleted, and the rules that call one.
// The main chain (0) has a fixed name and no access list, so it is neither
// changed nor deleted here.
#include "event-policy.h"
#include "event-policy-requests.h"
#include "object-reads.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-security-system-rights.h>
#include <ovrcc.h>

namespace
{
// The chain in its single-chain form as the user may see it, answered with
// the status; 404 without body when it can no longer be read.
int AnswerChain(Context *context, EventProcessingPolicy *policy, uint32_t chainId, int status)
{
   uint32_t rcc;
   json_t *chain = policy->getChainAsJson(chainId, context->getUserId(), &rcc);
   if (chain == nullptr)
      return 404;
   return AnswerWithDocument(context, chain, status);
}
} // namespace

int H_EPPChainList(Context *context)
{
   int status;
   EventProcessingPolicy *policy = GetPolicyForRequest(&status);
   if (policy == nullptr)
      return status;
   if (!policy->hasAnyChainAccess(context->getUserId()))
      return 403;
   json_t *chains = policy->getChainsAsJson(context->getUserId());
   return AnswerWithDocument(context, chains, 200);
}

int H_EPPChainCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
      return 403;
   int status;
   EventProcessingPolicy *policy = GetPolicyForRequest(&status);
   if (policy == nullptr)
      return status;
   json_t *request = RequireRequestDocument(context, "H_EPPChainCreate");
   if (request == nullptr)
      return 400;

   String name = GetJsonText(request, "name");
   if (name.isEmpty())
   {
      context->setErrorResponse("Chain name is required");
      return 400;
   }
   String description = GetJsonText(request, "description");
   StructArray<AccessListElement> acl;
   bool accessListGiven;
   if (!ReadRequestAccessList(context, request, &acl, &accessListGiven))
      return 400;

   uint32_t chainId;
   uuid chainGuid;
   if (policy->createChain(name, description, acl, &chainId, &chainGuid) != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain \"%ls\" [%u] created", name.cstr(), chainId);
   return AnswerChain(context, policy, chainId, 201);
}

int H_EPPChainDetails(Context *context)
{
   uint32_t chainId;
   int status;
   EventProcessingPolicy *policy = GetPolicyForChain(context, &chainId, &status);
   if (policy == nullptr)
      return status;
   uint32_t rcc;
   json_t *chain = policy->getChainAsJson(chainId, context->getUserId(), &rcc);
   if (chain == nullptr)
      return AnswerPolicyResult(context, POLICY_CHAIN_OPERATION, rcc);
   return AnswerWithDocument(context, chain, 200);
}

int H_EPPChainUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
      return 403;
   uint32_t chainId;
   int status;
   EventProcessingPolicy *policy = GetPolicyForChain(context, &chainId, &status, "Main chain has fixed name and no access list");
   if (policy == nullptr)
      return status;
   json_t *request = RequireRequestDocument(context, "H_EPPChainUpdate");
   if (request == nullptr)
      return 400;
   uint32_t rcc;
   json_t *current = policy->getChainAsJson(chainId, context->getUserId(), &rcc);
   if (current == nullptr)
      return 404;
   String name = GetJsonText(request, "name", GetJsonText(current, "name"));
   String description = GetJsonText(request, "description", GetJsonText(current, "description"));
   json_decref(current);
   if (name.isEmpty())
   {
      context->setErrorResponse("Chain name cannot be empty");
      return 400;
   }
   StructArray<AccessListElement> acl;
   bool accessListGiven;
   if (!ReadRequestAccessList(context, request, &acl, &accessListGiven))
      return 400;

   rcc = policy->modifyChain(chainId, name, description, accessListGiven ? &acl : nullptr);
   if (rcc != RCC_SUCCESS)
      return AnswerPolicyResult(context, POLICY_CHAIN_OPERATION, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain \"%ls\" [%u] modified", name.cstr(), chainId);
   return AnswerChain(context, policy, chainId, 200);
}

int H_EPPChainDelete(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
      return 403;
   uint32_t chainId;
   int status;
   EventProcessingPolicy *policy = GetPolicyForChain(context, &chainId, &status, "Main chain cannot be deleted");
   if (policy == nullptr)
      return status;
   StructArray<EPPChainVersion> changedChains;
   uint32_t rcc = policy->deleteChain(chainId, &changedChains);
   if (rcc != RCC_SUCCESS)
      return AnswerPolicyResult(context, POLICY_CHAIN_OPERATION, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain [%u] deleted", chainId);

   json_t *updated = json_array();
   for (const EPPChainVersion &changed : changedChains)
      json_array_append_new(updated, json_pack("{s:I,s:I}", "chainId", static_cast<json_int_t>(changed.chainId), "version",
                                               static_cast<json_int_t>(changed.version)));
   json_t *answer = json_pack("{s:o}", "updatedChains", updated);
   return AnswerWithDocument(context, answer, 200);
}

int H_EPPChainCallers(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
      return 403;
   uint32_t chainId;
   int status;
   EventProcessingPolicy *policy = GetPolicyForChain(context, &chainId, &status);
   if (policy == nullptr)
      return status;
   json_t *callers = policy->getChainCallersAsJson(chainId);
   if (callers == nullptr)
      return 404;
   return AnswerWithDocument(context, callers, 200);
}
