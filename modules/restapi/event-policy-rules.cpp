// The rules of an event processing policy chain: replaced whole under the
// version the client last read, and one rule read by its GUID. The chain's
// own rights decide here, not a system right; the policy checks them.
#include "event-policy.h"
#include "event-policy-requests.h"
#include "object-reads.h"
#include "result-answers.h"

#include <ovrcc.h>

namespace
{
uint32_t ResultMember(json_t *result, const char *member)
{
   return static_cast<uint32_t>(json_integer_value(json_object_get(result, member)));
}

// The policy's result of a rules replacement of the chain, with the audit
// record every outcome but a refused document writes.
int AnswerRulesUpdate(Context *context, uint32_t chainId, uint32_t rcc, json_t *result)
{
   switch (rcc)
   {
   case RCC_SUCCESS:
      context->writeAuditLog(L"SYSCFG", true, 0, L"Event processing policy chain [%u] rules updated (%u rules, version %u)", chainId,
                             ResultMember(result, "ruleCount"), ResultMember(result, "version"));
      return AnswerWithDocument(context, json_incref(result), 200);
   case RCC_ACCESS_DENIED:
      context->writeAuditLog(L"SYSCFG", false, 0, L"Access denied on event processing policy chain [%u] update", chainId);
      break;
   case RCC_EPP_CONFLICT:
      context->writeAuditLog(L"SYSCFG", false, 0, L"Event processing policy chain [%u] update rejected due to version conflict", chainId);
      json_object_set_new(result, "error",
                          json_string("Event processing policy chain was modified by another client; re-read it and retry"));
      context->setJsonResponse(result);
      break;
   default:
      break;
   }
   return AnswerPolicyResult(context, POLICY_RULES_OPERATION, rcc);
}
} // namespace

int H_EPPChainRulesUpdate(Context *context)
{
   uint32_t chainId;
   int status;
   EventProcessingPolicy *policy = GetPolicyForChain(context, &chainId, &status);
   if (policy == nullptr)
      return status;
   if (!policy->chainExists(chainId))
      return 404;
   json_t *request = RequireRequestDocument(context, "H_EPPChainRulesUpdate");
   if (request == nullptr)
      return 400;
   json_t *result = nullptr;
   uint32_t rcc = UpdateEventProcessingPolicyFromJson(request, chainId, context->getUserId(), &result);
   status = AnswerRulesUpdate(context, chainId, rcc, result);
   json_decref(result);
   return status;
}

int H_EPPRuleDetails(Context *context)
{
   const wchar_t *text = context->getPlaceholderValue(L"rule-guid");
   if ((text == nullptr) || (*text == 0))
      return 400;
   uuid ruleGuid = uuid::parse(text);
   if (ruleGuid.isNull())
   {
      context->setErrorResponse("Invalid rule GUID");
      return 400;
   }
   int status;
   EventProcessingPolicy *policy = GetPolicyForRequest(&status);
   if (policy == nullptr)
      return status;
   uint32_t rcc;
   json_t *rule = policy->getRuleAsJson(ruleGuid, context->getUserId(), &rcc);
   if (rule == nullptr)
      return AnswerPolicyResult(context, POLICY_CHAIN_OPERATION, rcc);
   return AnswerWithDocument(context, rule, 200);
}
