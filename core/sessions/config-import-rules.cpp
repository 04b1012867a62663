// Event processing rules and their chains from a configuration document:
// chains first, then each rule placed by the exporting server's order,
// replacing a rule of the same GUID only when the flags ask; the policy is
// saved once at the end.
#include "config-import-steps.h"
#include "ovcore-config-tools-import-flags.h"
#include "ovcore-events-import.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-rule.h"
#include "ovcore-sessions.h"

#include <ovcp-notify-codes.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovuuid.h>

#include <jansson.h>

#include <set>

namespace
{
const wchar_t *const RULES_LABEL = L"ImportJsonRules()";

// The null GUID stands for a missing key, a value that is no string and an element that is no
// object, since jansson's getters pass null through. Callers need no type check of their own.
uuid GuidOf(json_t *element, const char *key)
{
   const char *text = json_string_value(json_object_get(element, key));
   return (text != nullptr) ? uuid::parseA(text) : uuid();
}

// Makes the document's chains known to the policy before the rules look them up by GUID. An entry
// without a GUID or a name is skipped without a log line, and a missing "chains" array simply
// gives an empty loop.
void ImportChains(EventProcessingPolicy *policy, json_t *document, uint32_t flags, std::set<uint32_t> *changedChains)
{
   size_t i;
   json_t *chain;
   json_array_foreach(json_object_get(document, "chains"), i, chain)
   {
      uuid guid = GuidOf(chain, "guid");
      String name = json_object_get_text(chain, "name");
      if (guid.isNull() || name.isEmpty())
         continue;
      uint32_t id = policy->importChain(guid, name.cstr(), json_object_get_text(chain, "description").cstr(), (flags & IMPORT_UPDATE_RULES) != 0);
      // An id of 0 is not collected, so no client is notified for that entry.
      if (id != 0)
         changedChains->insert(id);
   }
}

// GUID texts in policy order; text that is no GUID stands as the null GUID.
StringList RuleOrdering(json_t *document)
{
   StringList ordering;
   size_t i;
   json_t *entry;
   json_array_foreach(json_object_get(document, "ruleOrdering"), i, entry)
   {
      if (json_is_string(entry))
         ordering.add(uuid::parseA(json_string_value(entry)).toString().cstr());
   }
   return ordering;
}
} // namespace

uint32_t ImportJsonRules(json_t *rules, json_t *document, uint32_t flags, ImportContext *context)
{
   context->log(IMPORT_LOG_INFO, RULES_LABEL, L"%d event processing rules to import", static_cast<int>(json_array_size(rules)));
   // An empty array returns before the policy is fetched, so chains are not imported and nothing
   // is saved.
   if (json_array_size(rules) == 0)
   {
      context->log(IMPORT_LOG_INFO, RULES_LABEL, L"Event processing rules import completed");
      return RCC_SUCCESS;
   }
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   std::set<uint32_t> changedChains, chainsWithRules;
   ImportChains(policy, document, flags, &changedChains);
   StringList ordering = RuleOrdering(document);
   // Without ordering entries importRule gets a null pointer instead of an empty list.
   const StringList *orderingList = ordering.isEmpty() ? nullptr : &ordering;

   size_t i;
   json_t *element;
   json_array_foreach(rules, i, element)
   {
      if (!json_is_object(element))
         continue;
      // This GUID serves the log line only; the rule is built from the element itself.
      uuid shownGuid = GuidOf(element, "guid");
      context->log(IMPORT_LOG_INFO, RULES_LABEL, L"Processing event processing rule with GUID %ls",
                   (shownGuid.isNull() ? uuid::generate() : shownGuid).toString().cstr());
      auto rule = new EPRule(element, context);
      uuid chainGuid = GuidOf(element, "chain");
      if (!chainGuid.isNull())
      {
         // Finds chains that ImportChains has just added as well as those the server had before.
         // On 0 the rule keeps the chain it was built with.
         uint32_t chainId = policy->findChainIdByGuid(chainGuid);
         if (chainId == 0)
            context->log(IMPORT_LOG_WARNING, RULES_LABEL, L"Event processing rule %ls belongs to unknown chain %ls - importing into the main chain",
                         rule->getGuid().toString().cstr(), chainGuid.toString().cstr());
         else
            rule->setChain(chainId, policy->getChainName(chainId).cstr());
      }
      // Read before importRule takes the rule over; the rule is not touched after that call.
      uint32_t chainId = rule->getChainId();
      if (policy->importRule(rule, (flags & IMPORT_UPDATE_RULES) != 0, orderingList))
         chainsWithRules.insert(chainId);
   }

   // One save covers all chains and rules. When it fails, the return comes before the
   // notifications, so clients are not told of changes that were not saved.
   if (!policy->saveToDB(uuid(), L"System"))
   {
      context->log(IMPORT_LOG_ERROR, RULES_LABEL, L"Unable to save event processing policy rules to database");
      return RCC_DB_FAILURE;
   }
   // The sets keep each chain once: three rules imported into chain 5 give one
   // NOTIFY_EPP_RULES_CHANGED for 5.
   for (uint32_t chainId : changedChains)
      NotifyClientSessions(NOTIFY_EPP_CHAIN_CHANGED, chainId);
   for (uint32_t chainId : chainsWithRules)
      NotifyClientSessions(NOTIFY_EPP_RULES_CHANGED, chainId);
   context->log(IMPORT_LOG_INFO, RULES_LABEL, L"Event processing rules import completed");
   return RCC_SUCCESS;
}
