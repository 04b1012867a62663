#include "event-log-writer-internal.h"

#include <chrono>

Event *EventLogQueue::take(uint32_t timeout)
{
   std::unique_lock<std::mutex> guard(m_lock);
   auto ready = [this] { return !m_elements.empty() || m_shutdown; };
   if (timeout == UINT32_MAX)
      m_available.wait(guard, ready);
   else if (!m_available.wait_for(guard, std::chrono::milliseconds(timeout), ready))
      return nullptr;
   if (m_elements.empty())
      return stopMarker();
   Event *event = popFront();
   if (event != stopMarker())
      m_hand.push_back(event);
   return event;
}

void EventLogQueue::dropLast()
{
   Event *event;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      event = m_hand.back();
      m_hand.pop_back();
   }
   delete event;
}

void EventLogQueue::dropHand()
{
   std::vector<Event *> dropped;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      dropped.swap(m_hand);
   }
   for (Event *event : dropped)
      delete event;
}

Event *EventLogQueue::findCopy(uint64_t eventId) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   for (Event *event : m_hand)
      if (event->getId() == eventId)
         return new Event(*event);
   for (Event *event : m_elements)
      if (event != stopMarker() && event->getId() == eventId)
         return new Event(*event);
   return nullptr;
}

size_t EventLogQueue::unwritten() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_elements.size() + m_hand.size();
}
