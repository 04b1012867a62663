// What the rules of every chain refer to: server actions, alarm categories,
// event codes and library scripts, asked before something is deleted; and
// the housekeeper's re-check of the rules' object references.
#include "ovcore-events-policy.h"
#include "ovcore-events-reference.h"

#include <ovstrlist.h>

#include <algorithm>

// True when any rule answers true; the walk stops there.
static bool AnyRule(EventProcessingPolicy *policy, const std::function<bool(const EPRule &)> &test)
{
   // Stays false when the policy holds no rules. The test runs while the read lock is held, so it
   // may look into a rule but must not keep references to its contents afterwards.
   bool found = false;
   policy->readLock();
   policy->forEachRule(
       [&](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          found = test(*rule);
          return found ? EnumerationCallbackResult::STOP : EnumerationCallbackResult::CONTINUE;
       });
   policy->unlock();
   return found;
}

bool EventProcessingPolicy::isActionInUse(uint32_t actionId)
{
   return AnyRule(this, [actionId](const EPRule &rule) { return rule.isActionInUse(actionId); });
}

bool EventProcessingPolicy::isCategoryInUse(uint32_t categoryId)
{
   return AnyRule(this,
                  [categoryId](const EPRule &rule)
                  {
                     // A reference is enough here, as AnyRule calls this test under the read lock.
                     const std::vector<uint32_t> &categories = rule.getAlarmCategories();
                     return std::find(categories.begin(), categories.end(), categoryId) != categories.end();
                  });
}

// Adds one reference for each rule that names the event, in whichever chain it stands; a rule that
// lists the code twice still adds one. The rule's id is reported plus one, so id 0 shows as rule
// 1.
void EventProcessingPolicy::getEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   readLock();
   forEachRule(
       [eventCode, references](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          const std::vector<uint32_t> &events = rule->getEvents();
          if (std::find(events.begin(), events.end(), eventCode) != events.end())
             references->add(new EventReference(EVENT_REFERENCE_EPP_RULE, rule->getId() + 1, rule->getGuid(), rule->getComments().cstr(),
                                                L"", 0, uuid::NULL_UUID, L""));
          return EnumerationCallbackResult::CONTINUE;
       });
   unlock();
}

// Reads the first count GUIDs, so the array must hold at least that many. Each look-up walks the
// rules from the start, and a GUID without a rule is skipped. One lock spans the loop, so the
// answers describe a single state of the policy.
void EventProcessingPolicy::getScriptDependencies(int count, const uuid *ruleGuids, StringSet *scripts)
{
   readLock();
   for (int i = 0; i < count; i++)
   {
      std::shared_ptr<EPRule> rule = findRuleByGuid(ruleGuids[i]);
      if (rule != nullptr)
         rule->getScriptDependencies(scripts);
   }
   unlock();
}

void EventProcessingPolicy::validateConfig()
{
   readLock();
   forEachRule(
       [](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          rule->validateConfig();
          // The walk goes on whatever the check of one rule found.
          return EnumerationCallbackResult::CONTINUE;
       });
   unlock();
}
