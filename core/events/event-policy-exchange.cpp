// The policy in the configuration export and import: rules with the
// chains they belong to and call, and the global order of rules that puts
// an imported rule back between its old neighbours. Import changes memory
// only; the configuration import then rewrites the policy with saveToDB.
#include "ovcore-events-policy.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovstrlist.h>

#include <set>

// Writes rules and chains as JSON that names chains by GUID instead of by number, and puts
// imported ones back into memory. exportChains reads the GUIDs out of rules that are already
// exported, so exportRule has to run first. On the way in, importChain yields the ID a chain has
// here, and importRule looks its chain up by ID, so a rule whose chain was not imported before it
// lands in the main chain.
#define DEBUG_TAG L"event.policy"

// Gives null when no rule has the GUID.
json_t *EventProcessingPolicy::exportRule(const uuid &ruleGuid)
{
   readLock();
   std::shared_ptr<EPRule> rule = findRuleByGuid(ruleGuid);
   json_t *json = nullptr;
   if (rule != nullptr)
   {
      json = rule->createExportRecord();
      // A rule of chain 0 gets no "chain" member, so exportChains finds nothing to collect for it
      // and the main chain is not exported on its account.
      EventPolicyChain *chain = findChain(rule->getChainId());
      if ((chain != nullptr) && (chain->getId() != 0))
         json_object_set_new(json, "chain", json_string_w(chain->getGuid().toString().cstr()));
      json_t *calls = json_array();
      for (const std::unique_ptr<EPRuleChainCall> &call : rule->getChainCalls())
      {
         // A call whose target chain is not found is left out, so the array can be shorter than
         // the rule's list of calls. It is written even when empty.
         EventPolicyChain *called = findChain(call->targetChainId);
         if (called != nullptr)
            json_array_append_new(calls, json_string_w(called->getGuid().toString().cstr()));
      }
      json_object_set_new(json, "chainCalls", calls);
   }
   unlock();
   return json;
}

json_t *EventProcessingPolicy::exportRuleOrdering()
{
   json_t *ordering = json_array();
   readLock();
   forEachRule(
       [ordering](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          json_array_append_new(ordering, json_string_w(rule->getGuid().toString().cstr()));
          return EnumerationCallbackResult::CONTINUE;
       });
   unlock();
   return ordering;
}

// Takes a missing member, a value that is not a string and a null GUID alike: nothing is added.
static void CollectChainGuid(const json_t *value, std::set<uuid> *guids)
{
   if (!json_is_string(value))
      return;
   uuid guid = uuid::parseA(json_string_value(value));
   if (!guid.isNull())
      guids->insert(guid);
}

// The set removes duplicates: three rules that call one chain give a single entry. Collecting
// reads only the caller's JSON, so the lock is taken afterwards, for the lookups.
json_t *EventProcessingPolicy::exportChains(const json_t *rules)
{
   std::set<uuid> guids;
   size_t i;
   json_t *rule;
   json_array_foreach(rules, i, rule)
   {
      CollectChainGuid(json_object_get(rule, "chain"), &guids);
      size_t j;
      json_t *call;
      json_array_foreach(json_object_get(rule, "chainCalls"), j, call) CollectChainGuid(call, &guids);
   }
   json_t *chains = json_array();
   readLock();
   for (const uuid &guid : guids)
   {
      EventPolicyChain *chain = findChainByGuid(guid);
      // The lock was free between the export of the rules and this call, so a chain they name may
      // be gone by now.
      if (chain == nullptr)
         continue;
      const wchar_t *name = chain->getName();
      json_t *exported = json_object();
      json_object_set_new(exported, "guid", json_string_w(guid.toString().cstr()));
      json_object_set_new(exported, "name", (name[0] != 0) ? json_string_w(name) : json_null());
      json_object_set_new(exported, "description", json_string_w(chain->getDescription()));
      json_array_append_new(chains, exported);
   }
   unlock();
   return chains;
}

// Returns the ID of the chain with this GUID, whether found or created. An existing chain keeps
// its name and description unless overwrite is set. The write lock spans both the lookup and the
// insertion, so no other thread can add the same GUID in between.
uint32_t EventProcessingPolicy::importChain(const uuid &guid, const wchar_t *name, const wchar_t *description, bool overwrite)
{
   writeLock();
   EventPolicyChain *existing = findChainByGuid(guid);
   uint32_t id;
   if (existing != nullptr)
   {
      if (overwrite)
         existing->setHeader(name, description);
      id = existing->getId();
   }
   else
   {
      id = nextChainId();
      putChain(std::make_shared<EventPolicyChain>(id, guid, name, description));
      ovlog_debug_tag(DEBUG_TAG, 4, L"EPP chain \"%ls\" [%u] created on import", (name != nullptr) ? name : L"", id);
   }
   unlock();
   return id;
}

static int FindRuleIndex(const EventPolicyChain &chain, const uuid &ruleGuid)
{
   const SharedObjectArray<EPRule> &rules = chain.getRules();
   for (int i = 0; i < rules.size(); i++)
      if (rules.get(i)->getGuid().equals(ruleGuid))
         return i;
   return -1;
}

// Where a new rule goes among the rules already in the chain: after its
// nearest exported predecessor the chain holds, else before its nearest
// successor, trying the closest neighbours first; -1 appends.
static int FindImportPosition(const EventPolicyChain &chain, const StringList *ordering, const uuid &ruleGuid)
{
   if (ordering == nullptr)
      return -1;
   int index = ordering->indexOfIgnoreCase(ruleGuid.toString().cstr());
   if (index == -1)
      return -1;
   // Turns a place in the exported order into the index that rule has in the chain, or -1 when the
   // chain does not hold it.
   auto positionOf = [&chain, ordering](int orderIndex) { return FindRuleIndex(chain, uuid::parse(ordering->get(orderIndex))); };
   int count = ordering->size();
   if ((index > 0) && (positionOf(index - 1) != -1))
      return positionOf(index - 1) + 1;
   // The direct successor is tried before any more distant predecessor. With the order A, B, X, C
   // and a chain holding A and C, B is missing, C is at index 1, and X goes to index 1, between A
   // and C.
   if ((index + 1 < count) && (positionOf(index + 1) != -1))
      return positionOf(index + 1);
   // Past the direct neighbours, all earlier rules are tried before any later one: with the order
   // A, B, X, C, D and a chain holding A and D, X goes after A.
   for (int i = index - 2; i >= 0; i--)
      if (positionOf(i) != -1)
         return positionOf(i) + 1;
   for (int i = index + 2; i < count; i++)
      if (positionOf(i) != -1)
         return positionOf(i);
   return -1;
}

bool EventProcessingPolicy::importRule(EPRule *importedRule, bool overwrite, const StringList *ordering)
{
   // Takes ownership at once, so the rule is freed on every path, also when it is not imported.
   // The caller must not delete it.
   std::shared_ptr<EPRule> rule(importedRule);
   // The save mutex comes before the policy lock, the same order as in saveWithMerge; the reverse
   // order here could deadlock with it.
   LockGuard saveGuard(m_saveMutex);
   writeLock();
   EventPolicyChain *chain = findChain(rule->getChainId());
   if (chain == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"EPP rule %ls import: unknown chain %u, importing into main chain", rule->getGuid().toString().cstr(),
                      rule->getChainId());
      chain = findChain(0);
   }
   bool imported = false;
   if (chain != nullptr)
   {
      int existing = FindRuleIndex(*chain, rule->getGuid());
      if (existing != -1)
      {
         // A replaced rule keeps its place in the chain; the exported order matters only for rules
         // the chain does not hold yet.
         if (overwrite)
            chain->setRule(existing, rule);
         imported = overwrite;
      }
      else
      {
         int position = FindImportPosition(*chain, ordering, rule->getGuid());
         if (position == -1)
            chain->appendRule(rule);
         else
            chain->insertRule(position, rule);
         imported = true;
      }
      // A raised version makes saveWithMerge compare rule by rule for a client that loaded the
      // chain before the import, instead of storing that client's list as it stands.
      if (imported)
         chain->raiseVersion();
   }
   unlock();
   return imported;
}
