// The chain identifier, the access list and the result answers of the event
// processing policy's handlers.
#include "event-policy-requests.h"

#include "result-answers.h"

#include <ovrcc.h>

namespace
{
// The policy reports an unknown chain or rule and a refused rule list with
// the same code: the rules replacement has found its chain first, so there
// the code can only mean the list.
const ResultAnswer POLICY_RESULTS[] = {
    {RCC_ACCESS_DENIED, POLICY_CHAIN_OPERATION | POLICY_RULES_OPERATION, 403, nullptr},
    {RCC_INVALID_ARGUMENT, POLICY_CHAIN_OPERATION, 404, nullptr},
    {RCC_INVALID_ARGUMENT, POLICY_RULES_OPERATION, 400, "Invalid event processing policy data"},
    {RCC_EPP_CONFLICT, POLICY_RULES_OPERATION, 409, nullptr},
};

// ":chain-id" as an unsigned decimal number that takes up the whole text;
// false for anything else (hexadecimal, blanks, signs, more than 32 bits).
bool ReadChainId(Context *context, uint32_t *chainId)
{
   const wchar_t *text = context->getPlaceholderValue(L"chain-id");
   if ((text == nullptr) || (*text == 0))
      return false;
   uint64_t value = 0;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if ((*p < L'0') || (*p > L'9'))
         return false;
      value = value * 10 + static_cast<uint64_t>(*p - L'0');
      if (value > UINT32_MAX)
         return false;
   }
   *chainId = static_cast<uint32_t>(value);
   return true;
}
} // namespace

bool ParseChainAccessList(json_t *value, StructArray<AccessListElement> *acl)
{
   if (!json_is_array(value))
      return false;
   size_t index;
   json_t *element;
   json_array_foreach(value, index, element)
   {
      json_t *userId = json_object_get(element, "userId");
      if (!json_is_object(element) || !json_is_integer(userId))
         return false;
      acl->add(AccessListElement{static_cast<uint32_t>(json_integer_value(userId)),
                                 static_cast<uint32_t>(GetJsonInteger(element, "accessRights"))});
   }
   return true;
}

bool ReadRequestAccessList(Context *context, json_t *request, StructArray<AccessListElement> *acl, bool *given)
{
   json_t *accessList = json_object_get(request, "accessList");
   *given = (accessList != nullptr);
   if (!*given || ParseChainAccessList(accessList, acl))
      return true;
   context->setErrorResponse("Invalid access list");
   return false;
}

int AnswerPolicyResult(Context *context, uint32_t operation, uint32_t rcc)
{
   return AnswerResult(context, POLICY_RESULTS, operation, rcc);
}

EventProcessingPolicy *GetPolicyForRequest(int *status)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   *status = (policy != nullptr) ? 200 : 503;
   return policy;
}

EventProcessingPolicy *GetPolicyForChain(Context *context, uint32_t *chainId, int *status, const char *mainChainRefusal)
{
   *status = 400;
   if (!ReadChainId(context, chainId))
      return nullptr;
   if ((*chainId == 0) && (mainChainRefusal != nullptr))
   {
      context->setErrorResponse(mainChainRefusal);
      *status = 405;
      return nullptr;
   }
   return GetPolicyForRequest(status);
}
