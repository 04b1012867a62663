// One edit of a chain's rules on behalf of the AI assistant, from reading
// the user's view of the policy to the saved chain and its audit record.
//
// Building rule objects from JSON resolves what the rules refer to, and
// what it cannot resolve it drops with a message: a rule whose source
// object is gone would then match every source, one whose events are gone
// would be disabled. The messages are therefore the model's argument error
// and nothing is saved, so that no rule loses a filter behind its back.
#include "event-policy.h"
#include "aikit.h"

#include <ovcore-events-import.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-users.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <memory>

namespace
{
const char TEXT_CANNOT_READ_POLICY[] = "Failed to read event processing policy";
const char TEXT_NO_CHAIN_RIGHTS[] =
    "User does not have rights to modify this event processing policy chain or to call one of the requested chains";
const char TEXT_CALLED_CHAIN_MISSING[] = "One of the called chains does not exist";
const char TEXT_SAVE_FAILED[] = "Database error during event processing policy save";

uint32_t JsonNumber(json_t *object, const char *member)
{
   return static_cast<uint32_t>(json_object_get_integer_or(object, member, 0));
}

json_t *ChainHoldingRule(json_t *policy, const uuid &guid)
{
   size_t i;
   json_t *chain;
   json_array_foreach(json_object_get(policy, "chains"), i, chain)
   {
      if (EppFindRuleIndex(json_object_get(chain, "rules"), guid) >= 0)
         return chain;
   }
   return nullptr;
}

// What the rule conversion reported, on one line.
std::string ConversionMessages(const ImportContext &context)
{
   char *text = UTF8StringFromWideString(context.getLog().cstr());
   std::string messages = text;
   MemFree(text);
   for (char &c : messages)
      if (c == '\n')
         c = ' ';
   while (!messages.empty() && (messages.back() == ' '))
      messages.pop_back();
   return messages;
}

// The rule objects of the array; false with the argument error in *error
// when an entry is no object or does not convert without loss.
bool ConvertRules(json_t *rules, SharedObjectArray<EPRule> *converted, std::string *error)
{
   size_t i;
   json_t *element;
   json_array_foreach(rules, i, element)
   {
      if (!json_is_object(element))
      {
         *error = EppArgumentError("rule entry is not a JSON object", "rules[]");
         return false;
      }
      ImportContext context;
      auto rule = std::make_shared<EPRule>(element, &context);
      if (!context.getLog().isEmpty())
      {
         std::string field = "rules[" + std::to_string(i) + "]";
         char guid[64];
         *error = EppArgumentError(ConversionMessages(context).c_str(), field.c_str(), rule->getGuid().toStringA(guid));
         return false;
      }
      converted->add(rule);
   }
   return true;
}

struct Attempt
{
   std::string result;
   bool conflict = false;
   uint32_t currentVersion = 0;
};

Attempt EditOnce(EventProcessingPolicy *policy, uint32_t userId, const char *operation, const char *chainText, const uuid *ruleGuid,
                 const EppEditStep &edit)
{
   OwnedJson document(policy->toJson(userId));
   if (document == nullptr)
      return {Refusal(TEXT_CANNOT_READ_POLICY)};
   json_t *chain = (ruleGuid != nullptr) ? ChainHoldingRule(document.get(), *ruleGuid) : EppFindChain(document.get(), chainText);
   if (chain == nullptr)
   {
      if (ruleGuid != nullptr)
         return {EppRuleNotFound(*ruleGuid)};
      bool named = (chainText != nullptr) && (*chainText != 0);
      return {EppArgumentError("chain not found", "chain", named ? chainText : nullptr)};
   }
   uint32_t chainId = JsonNumber(chain, "id");
   uint32_t versionRead = JsonNumber(chain, "version");
   json_t *rules = json_object_get(chain, "rules");

   std::string error;
   wchar_t description[EPP_DESCRIPTION_SIZE] = L"";
   if (edit(document.get(), rules, &error, description, EPP_DESCRIPTION_SIZE) != RCC_SUCCESS)
      return {error};
   if (!json_is_array(rules))
      return {EppArgumentError("rules payload is not a JSON array", "rules")};
   SharedObjectArray<EPRule> converted;
   if (!ConvertRules(rules, &converted, &error))
      return {error};

   uint32_t rcc = policy->checkChainEditAccess(chainId, userId);
   if (rcc == RCC_SUCCESS)
      rcc = policy->checkChainCallAccess(converted, userId);
   if (rcc == RCC_ACCESS_DENIED)
      return {Refusal(TEXT_NO_CHAIN_RIGHTS)};
   if (rcc != RCC_SUCCESS)
      return {Refusal(TEXT_CALLED_CHAIN_MISSING)};

   wchar_t userName[64];
   ResolveUserId(userId, userName, true);
   uint32_t version = 0;
   rcc = policy->replaceAllRules(chainId, converted, true, versionRead, GetUserGuidById(userId), userName, &version);
   if (rcc == RCC_EPP_CONFLICT)
   {
      Attempt conflict;
      conflict.conflict = true;
      conflict.currentVersion = version;
      return conflict;
   }
   if (rcc != RCC_SUCCESS)
      return {Refusal(TEXT_SAVE_FAILED)};
   WriteAuditLog(L"SYSCFG", true, userId, nullptr, 0, 0, L"AI agent %hs: %ls (chain %u version %u)", operation, description, chainId,
                 version);
   return {JsonResult(json_pack("{s:s,s:s,s:I,s:I}", "status", "ok", "operation", operation, "chain_id", static_cast<json_int_t>(chainId),
                                "chain_version", static_cast<json_int_t>(version)))};
}
} // namespace

std::string EppArgumentError(const char *message, const char *field, const char *value)
{
   json_t *error = json_object();
   json_object_set_new(error, "error", json_string(message));
   if (field != nullptr)
      json_object_set_new(error, "field", json_string(field));
   if (value != nullptr)
      json_object_set_new(error, "value", json_string(value));
   return JsonResult(error);
}

std::string EppRuleNotFound(const uuid &guid)
{
   char text[64];
   return JsonResult(json_pack("{s:s,s:s}", "error", "rule not found", "guid", guid.toStringA(text)));
}

std::string EppModifyChain(uint32_t userId, const char *operation, const char *chain, const uuid *ruleGuid, const EppEditStep &edit)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy == nullptr)
      return Refusal(TEXT_CANNOT_READ_POLICY);
   Attempt attempt = EditOnce(policy, userId, operation, chain, ruleGuid, edit);
   if (!attempt.conflict)
      return attempt.result;
   attempt = EditOnce(policy, userId, operation, chain, ruleGuid, edit);
   if (!attempt.conflict)
      return attempt.result;
   return JsonResult(json_pack("{s:s,s:I,s:s}", "error", "concurrent_modification", "current_version",
                               static_cast<json_int_t>(attempt.currentVersion), "retry_advice",
                               "Re-read the policy with get-event-processing-policy and try again."));
}
