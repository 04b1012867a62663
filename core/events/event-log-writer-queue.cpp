// The event log writer's queue and its hand of events taken but not yet written: taken with
// refused ones dropped, searched for a copy by id, and counted while unwritten.
#include "event-log-writer-internal.h"

#include <algorithm>

// Moves events from the queue to the hand and frees them once refused or dropped. New events go
// behind those already in hand, and admit is asked only about the new ones. Refused events leave
// the hand under the lock and are deleted after it, when no search can reach them. With 1200 in
// hand and maxHand 1000, getAll is asked for 0, not a wrapped unsigned count.
bool EventLogQueue::take(size_t maxHand, uint32_t gatherMs, uint32_t timeout, const std::function<bool(const Event &)> &admit)
{
   size_t first = m_hand.size();
   bool stopped = getAll(m_hand, maxHand - std::min(first, maxHand), gatherMs, timeout);
   std::vector<LoggedEvent *> refused;
   for (size_t i = first; i < m_hand.size(); i++)
   {
      if (!admit(*m_hand[i]->event))
         refused.push_back(m_hand[i]);
   }
   if (!refused.empty())
   {
      std::lock_guard<std::mutex> guard(m_lock);
      auto isRefused = [&](LoggedEvent *event) { return std::find(refused.begin(), refused.end(), event) != refused.end(); };
      m_hand.erase(std::remove_if(m_hand.begin() + first, m_hand.end(), isRefused), m_hand.end());
   }
   for (LoggedEvent *event : refused)
      delete event;
   return stopped;
}

void EventLogQueue::dropHand()
{
   std::vector<LoggedEvent *> dropped;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      dropped.swap(m_hand);
   }
   for (LoggedEvent *event : dropped)
      delete event;
}

// The copy is made under the lock, before the writer can delete the original; the caller owns it.
Event *EventLogQueue::findCopy(uint64_t eventId) const
{
   std::lock_guard<std::mutex> guard(m_lock);
   for (LoggedEvent *logged : m_hand)
      if (logged->event->getId() == eventId)
         return new Event(*logged->event);
   for (LoggedEvent *logged : m_elements)
      if (logged != stopMarker() && logged->event->getId() == eventId)
         return new Event(*logged->event);
   return nullptr;
}

size_t EventLogQueue::unwritten() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_elements.size() + m_hand.size();
}
