// What every rule of one event would otherwise find again: the source
// object, the objects above it and the local time, each worked out the
// first time a rule asks.
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-netobj.h"
#include "ovcore-objects-lookup.h"

EventProcessingContext::EventProcessingContext(EventProcessingPolicy *policy, const wchar_t *chainName)
    : policy(policy), chainName(chainName)
{
   chainStack.reserve(8);
}

const std::shared_ptr<NetObj> &EventProcessingContext::source(const Event &event)
{
   if (!m_sourceFound)
   {
      m_source = FindObjectById(event.getSourceId());
      m_sourceFound = true;
   }
   return m_source;
}

const std::vector<uint32_t> &EventProcessingContext::ancestors(const Event &event)
{
   if (!m_ancestorsFound)
   {
      const std::shared_ptr<NetObj> &object = source(event);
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
