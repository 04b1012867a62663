// Copies of processed events for tests that follow an event's road through
// the processor; off unless a test turns it on.
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"

void EventProcessingPolicy::startRecording()
{
   m_recording = true;
}

void EventProcessingPolicy::record(const Event &event)
{
   LockGuard lock(m_recordLock);
   m_recorded.push_back(std::make_unique<Event>(event));
}

std::vector<std::unique_ptr<Event>> EventProcessingPolicy::takeRecordedEvents()
{
   std::vector<std::unique_ptr<Event>> taken;
   LockGuard lock(m_recordLock);
   taken.swap(m_recorded);
   return taken;
}
