#include "ovcore-events-policy.h"

#include "ovcore-events-event.h"

bool EventProcessingPolicy::loadFromDatabase()
{
   return true;
}

void EventProcessingPolicy::processEvent(Event *event)
{
   if (!m_recording)
      return;
   LockGuard lock(m_recordLock);
   m_recorded.push_back(std::make_unique<Event>(*event));
}

void EventProcessingPolicy::startRecording()
{
   m_recording = true;
}

std::vector<std::unique_ptr<Event>> EventProcessingPolicy::takeRecordedEvents()
{
   std::vector<std::unique_ptr<Event>> taken;
   LockGuard lock(m_recordLock);
   taken.swap(m_recorded);
   return taken;
}
