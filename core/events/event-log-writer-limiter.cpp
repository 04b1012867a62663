// The rate limit of the event log writer's database-failure events: a few in any window.
#include "event-log-writer-internal.h"

#include <algorithm>

bool EventLogRateLimiter::admit(int64_t eventTimestamp, int64_t now)
{
   std::lock_guard<std::mutex> guard(m_lock);
   bool allowed = std::any_of(m_ring, m_ring + RING_SIZE, [now](int64_t t) { return t < now - WINDOW; });
   m_ring[m_position] = eventTimestamp;
   m_position = (m_position + 1) % RING_SIZE;
   return allowed;
}

void EventLogRateLimiter::reset()
{
   std::lock_guard<std::mutex> guard(m_lock);
   std::fill(m_ring, m_ring + RING_SIZE, 0);
   m_position = 0;
}
