// The JSON views of chains and rules for the web interface and audit
// records, and the JSON replacement of one chain's rules.
#include "ovcore-events-import.h"
#include "ovcore-events-policy.h"
#include "ovcore-security-users.h"

#include <ovjson.h>
#include <ovrcc.h>

// Builds JSON for the whole policy, one chain or one rule, and replaces a chain's rules from a
// JSON request. The views that take a user ID show everything to a holder of the system right;
// others need the read right on the chain and are not shown chain 0. The views without a user ID
// check no rights, so that is left to their callers. An update goes through the form of the
// request, the edit right and the access to called chains, in that order, before replaceAllRules
// is reached.
json_t *EventProcessingPolicy::toJson()
{
   json_t *chains = json_array();
   readLock();
   // The main chain is put first by hand, and the loop skips key 0 so that it is not listed twice.
   EventPolicyChain *mainChain = findChain(0);
   if (mainChain != nullptr)
      json_array_append_new(chains, mainChain->toJson(true, countChainCallers(0)));
   for (auto entry : m_chains)
      if (*entry.key != 0)
         json_array_append_new(chains, entry.value->toJson(true, countChainCallers(*entry.key)));
   unlock();
   return json_pack("{s:o}", "chains", chains);
}

json_t *EventProcessingPolicy::toJson(uint32_t userId)
{
   return json_pack("{s:o}", "chains", chainsToJson(true, userId));
}

json_t *EventProcessingPolicy::getChainsAsJson(uint32_t userId)
{
   return chainsToJson(false, userId);
}

// Counts callers in the policy without locking, so the caller must hold the lock. It cannot take
// the lock itself, because the policy's lock refuses a nested request from the same thread.
json_t *EventProcessingPolicy::chainToJsonForUser(const EventPolicyChain &chain, bool withRules, uint32_t userId, bool fullAccess) const
{
   json_t *json = chain.toJson(withRules, countChainCallers(chain.getId()));
   if (fullAccess)
   {
      json_object_set_new(json, "effectiveRights", json_integer(EPP_CHAIN_FULL_ACCESS));
   }
   else
   {
      json_object_set_new(json, "effectiveRights", json_integer(chain.getUserRights(userId)));
      // A user without full access learns their own rights on the chain, not who else has which.
      json_object_del(json, "accessList");
   }
   return json;
}

json_t *EventProcessingPolicy::chainsToJson(bool withRules, uint32_t userId)
{
   bool systemRight = (GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_EPP) != 0;
   json_t *chains = json_array();
   readLock();
   EventPolicyChain *mainChain = findChain(0);
   // Chain 0 depends on the system right alone; an entry in its access list would not make it
   // appear here.
   if (systemRight && (mainChain != nullptr))
      json_array_append_new(chains, chainToJsonForUser(*mainChain, withRules, userId, true));
   for (auto entry : m_chains)
   {
      if (*entry.key == 0)
         continue;
      if (systemRight)
         json_array_append_new(chains, chainToJsonForUser(*entry.value, withRules, userId, true));
      else if ((entry.value->getUserRights(userId) & EPP_CHAIN_READ) != 0)
         json_array_append_new(chains, chainToJsonForUser(*entry.value, withRules, userId, false));
   }
   unlock();
   return chains;
}

// Sets *rcc on every path and returns null unless it is RCC_SUCCESS. An unknown chain is reported
// as an invalid argument before rights are considered. Without the system right, chain 0 and a
// chain with an empty access list are refused, whatever getUserRights would say.
json_t *EventProcessingPolicy::getChainAsJson(uint32_t chainId, uint32_t userId, uint32_t *rcc)
{
   bool systemRight = (GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_EPP) != 0;
   json_t *json = nullptr;
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   if (chain == nullptr)
   {
      *rcc = RCC_INVALID_ARGUMENT;
   }
   else if (systemRight)
   {
      json = chainToJsonForUser(*chain, true, userId, true);
      *rcc = RCC_SUCCESS;
   }
   else if ((chainId == 0) || (chain->getAccessList().size() == 0) || ((chain->getUserRights(userId) & EPP_CHAIN_READ) == 0))
   {
      *rcc = RCC_ACCESS_DENIED;
   }
   else
   {
      json = chainToJsonForUser(*chain, true, userId, false);
      *rcc = RCC_SUCCESS;
   }
   unlock();
   return json;
}

json_t *EventProcessingPolicy::getRuleDetails(const uuid &ruleGuid)
{
   readLock();
   std::shared_ptr<EPRule> rule = findRuleByGuid(ruleGuid);
   json_t *json = nullptr;
   if (rule != nullptr)
   {
      json = rule->toJson(true);
      const wchar_t *chainName = rule->getChainName();
      json_object_set_new(json, "chainName", (chainName[0] != 0) ? json_string_w(chainName) : json_null());
      json_t *called = json_array();
      for (const std::unique_ptr<EPRuleChainCall> &call : rule->getChainCalls())
      {
         // Each call adds one element, so the list lines up with the rule's calls: a placeholder
         // text stands for a chain that is not found, and null for a chain with an empty name.
         EventPolicyChain *target = findChain(call->targetChainId);
         if (target == nullptr)
            json_array_append_new(called, json_string("(unknown chain)"));
         else
            json_array_append_new(called, (target->getName()[0] != 0) ? json_string_w(target->getName()) : json_null());
      }
      json_object_set_new(json, "calledChains", called);
   }
   unlock();
   return json;
}

json_t *EventProcessingPolicy::getRuleAsJson(const uuid &ruleGuid, uint32_t userId, uint32_t *rcc)
{
   bool systemRight = (GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_EPP) != 0;
   readLock();
   std::shared_ptr<EPRule> rule = findRuleByGuid(ruleGuid);
   bool readable = false;
   if (rule == nullptr)
   {
      *rcc = RCC_INVALID_ARGUMENT;
   }
   else
   {
      // A rule whose chain is not found is readable with the system right only. Otherwise the test
      // is the one getChainAsJson applies to a whole chain, so a rule cannot be read singly where
      // its chain is refused.
      EventPolicyChain *chain = findChain(rule->getChainId());
      if ((chain == nullptr) || systemRight)
         readable = systemRight;
      else
         readable = (chain->getId() != 0) && (chain->getAccessList().size() != 0) && ((chain->getUserRights(userId) & EPP_CHAIN_READ) != 0);
      *rcc = readable ? RCC_SUCCESS : RCC_ACCESS_DENIED;
   }
   json_t *json = readable ? rule->toJson(false) : nullptr;
   unlock();
   return json;
}

// Building a rule drops a call of an unknown chain with a warning, which
// suits an import; a client replacing rules has its list refused instead.
static bool CallsOnlyExistingChains(EventProcessingPolicy *policy, const json_t *rule)
{
   size_t i;
   json_t *call;
   // A rule without "chainCalls" passes, since the loop then has nothing to visit.
   json_array_foreach(json_object_get(rule, "chainCalls"), i, call)
   {
      // A call may be given as a chain GUID in a string or as a chain ID in an integer; any other
      // JSON type counts as a chain that does not exist.
      bool exists = json_is_string(call) ? (policy->findChainIdByGuid(uuid::parseA(json_string_value(call))) != 0xFFFFFFFF)
                                         : (json_is_integer(call) && policy->chainExists(static_cast<uint32_t>(json_integer_value(call))));
      if (!exists)
         return false;
   }
   return true;
}

// The request's rules, each built with the collecting import context;
// false when the request is not of the expected form or a rule calls a
// chain that does not exist.
static bool ReadRulesFromJson(EventProcessingPolicy *policy, const json_t *request, SharedObjectArray<EPRule> *rules,
                              ImportContext *context)
{
   json_t *list = json_object_get(request, "rules");
   json_t *version = json_object_get(request, "version");
   // The members can be read before this test because json_object_get gives null for anything that
   // is not an object. "version" may be absent but not of another type, and an empty "rules" array
   // is accepted.
   if (!json_is_object(request) || !json_is_array(list) || ((version != nullptr) && !json_is_integer(version)))
      return false;
   size_t i;
   json_t *element;
   json_array_foreach(list, i, element)
   {
      // Rules added before a bad element stay in the output array, so it must not be used after a
      // false result.
      if (!json_is_object(element) || !CallsOnlyExistingChains(policy, element))
         return false;
      rules->add(std::make_shared<EPRule>(element, context));
   }
   return true;
}

// Sets *response only on success and on a version conflict; with every other code it is left as
// the caller had it.
uint32_t UpdateEventProcessingPolicyFromJson(const json_t *request, uint32_t chainId, uint32_t userId, json_t **response)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   SharedObjectArray<EPRule> rules;
   ImportContext context;
   // The order of the tests matters: both later ones use the policy pointer that the first one
   // checks.
   if ((policy == nullptr) || !ReadRulesFromJson(policy, request, &rules, &context) || !policy->chainExists(chainId))
      return RCC_INVALID_ARGUMENT;
   if ((policy->getUserRightsOnChain(chainId, userId) & EPP_CHAIN_EDIT) == 0)
      return RCC_ACCESS_DENIED;
   // This takes the built rules, not the request, which is why the request is read in full before
   // access is decided.
   uint32_t rcc = policy->checkChainCallAccess(rules, userId);
   if (rcc != RCC_SUCCESS)
      return rcc;

   wchar_t userName[64];
   ResolveUserId(userId, userName, true);
   json_t *expected = json_object_get(request, "version");
   uint32_t version = 0;
   // Whether a version is expected is passed separately from its value, because json_integer_value
   // gives 0 for a missing member. A request with "version": 7 passes true and 7, one without it
   // passes false and 0.
   rcc = policy->replaceAllRules(chainId, rules, expected != nullptr, static_cast<uint32_t>(json_integer_value(expected)),
                                 GetUserGuidById(userId), userName, &version);
   if (rcc == RCC_EPP_CONFLICT)
   {
      *response = json_pack("{s:I}", "currentVersion", static_cast<json_int_t>(version));
   }
   else if (rcc == RCC_SUCCESS)
   {
      *response = json_pack("{s:I,s:I,s:I}", "chainId", static_cast<json_int_t>(chainId), "version", static_cast<json_int_t>(version),
                            "ruleCount", static_cast<json_int_t>(rules.size()));
      // The log was filled while the rules were being built, so the warnings tell the client what
      // was changed or dropped in rules that are now stored.
      if (!context.getLog().isEmpty())
         json_object_set_new(*response, "warnings", json_string_w(context.getLog().cstr()));
   }
   return rcc;
}
