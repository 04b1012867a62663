// What every rule of one event would otherwise find again: the source
// object, the objects above it and the local time, each worked out the
// first time a rule asks.
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

EventProcessingContext::EventProcessingContext(EventProcessingPolicy *policy, const wchar_t *chainName,
                                               const std::shared_ptr<NetObj> &source)
    : policy(policy), chainName(chainName), m_source(source)
{
   chainStack.reserve(8);
}

const std::vector<uint32_t> &EventProcessingContext::ancestors()
{
   if (!m_ancestorsFound)
   {
      const std::shared_ptr<NetObj> &object = source();
      if (object != nullptr)
         m_ancestors = object->getAncestorIds();
      m_ancestorsFound = true;
   }
   return m_ancestors;
}

// The time of processing, not the event's own: a replayed event is judged
// by the hour it is processed in.
const struct tm &EventProcessingContext::localTime()
{
   if (!m_timeFound)
   {
      time_t now = time(nullptr);
      localtime_r(&now, &m_localTime);
      m_timeFound = true;
   }
   return m_localTime;
}
