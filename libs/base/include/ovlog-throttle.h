// Spaces the log lines of something that can repeat in a flood (refused
// connections, datagrams that do not decode): the first occurrence is told
// at once, later ones at most once an interval, as the count since the last
// line, so a flood costs one line a minute and still says how big it was.
//
// Not thread-safe: one thread reports (a listener's own thread).
#pragma once

#include <cstdint>

class LogThrottle
{
 public:
   explicit LogThrottle(int64_t intervalMs) : m_intervalMs(intervalMs) {}

   // Counts one occurrence at nowMs (any clock that only goes forward); the
   // occurrences a line should tell now, this one included, or 0 while the
   // line waits for the interval to pass.
   uint64_t occurred(int64_t nowMs)
   {
      m_untold++;
      if (m_told && (nowMs - m_toldAt < m_intervalMs))
         return 0;
      uint64_t count = m_untold;
      m_told = true;
      m_toldAt = nowMs;
      m_untold = 0;
      return count;
   }

 private:
   int64_t m_intervalMs;
   bool m_told = false;
   int64_t m_toldAt = 0;
   uint64_t m_untold = 0;
};
