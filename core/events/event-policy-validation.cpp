#include "ovcore-events-policy.h"

void ValidateEventProcessingPolicy()
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy != nullptr)
      policy->validateConfig();
}
