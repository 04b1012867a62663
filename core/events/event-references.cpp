// The users of an event code across the server: the collectors the objects and receivers
// registered, around the event processing policy's own rules.
#include "ovcore-events-policy.h"
#include "ovcore-events-reference.h"

#include <vector>

namespace
{
// Filled during start-up only, so the readers need no lock.
std::vector<EventReferenceCollector> s_beforePolicy;
std::vector<EventReferenceCollector> s_afterPolicy;
} // namespace

void RegisterEventReferenceCollector(EventReferenceCollector collector, bool afterPolicy)
{
   (afterPolicy ? s_afterPolicy : s_beforePolicy).push_back(collector);
}

ObjectArray<EventReference> *GetEventReferences(uint32_t eventCode)
{
   auto references = new ObjectArray<EventReference>(0, 16, Ownership::True);
   for (EventReferenceCollector collector : s_beforePolicy)
      collector(eventCode, references);
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy != nullptr)
      policy->getEventReferences(eventCode, references);
   for (EventReferenceCollector collector : s_afterPolicy)
      collector(eventCode, references);
   return references;
}
