#include "ovcore-events-policy.h"

void ValidateEventProcessingPolicy()
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy == nullptr)
      return;
   policy->readLock();
   policy->forEachRule(
       [](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          rule->validateConfig();
          return EnumerationCallbackResult::CONTINUE;
       });
   policy->unlock();
}
