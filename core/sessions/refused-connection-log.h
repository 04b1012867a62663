// How often refused connections reach the log: the first refusal after a
// quiet interval gets its own line; those that follow within the interval
// are only counted, and the count gets one line once the interval since
// the last line has passed, so that a flood of connections cannot flood
// the log.
//
// Thread-safety: any thread.
#pragma once

#include <ovmutex.h>

#include <cstdint>
#include <ctime>

class RefusedConnectionLog
{
 public:
   explicit RefusedConnectionLog(time_t intervalSeconds) : m_interval(intervalSeconds) {}

   // True when this refusal is to be logged on its own; otherwise it is
   // counted.
   bool admit(time_t now);
   // The refusals counted since the last line, once the interval since it
   // has passed (the count then starts again, and the caller logs it); 0
   // while the interval runs or nothing was counted.
   uint32_t takeHeldBack(time_t now);

 private:
   bool intervalPassed(time_t now) const { return now - m_lastLine >= m_interval; }

   Mutex m_lock;
   const time_t m_interval;
   time_t m_lastLine = 0;
   uint32_t m_heldBack = 0;
};
