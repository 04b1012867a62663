// The check of the event processing policy's configuration, once the policy exists.
#include "ovcore-events-policy.h"

void ValidateEventProcessingPolicy()
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy != nullptr)
      policy->validateConfig();
}
