// The watch table behind the process-wide watchdog functions, with the clock
// and the event sink passed in so that a deadline can be missed without
// waiting for it.
//
// Thread-safety: every method takes the one table mutex; the event sink is
// called with it held.
#pragma once

#include "ovcore-kernel-watchdog.h"
#include "ovmutex.h"

#include <ctime>
#include <functional>
#include <vector>

class ThreadWatchdog
{
 public:
   using Clock = std::function<time_t()>;
   // Receives WATCHDOG_THREAD_NOT_RESPONDING for a missed deadline or
   // WATCHDOG_THREAD_RUNNING for the report after it, and the thread's name.
   using EventSink = std::function<void(int state, const wchar_t *threadName)>;

   ThreadWatchdog(Clock clock, EventSink eventSink);

   uint32_t addThread(const wchar_t *name, uint64_t interval);
   void notify(uint32_t index) { report(index, WATCHDOG_THREAD_RUNNING); }
   void startSleep(uint32_t index) { report(index, WATCHDOG_THREAD_SLEEPING); }
   // One pass of the watchdog thread: flags running threads past their deadline.
   void checkThreads();
   int getState(const wchar_t *name) const;
   void getThreads(StringList *list) const;
   void printStatus(ServerConsole *console) const;

 private:
   struct Entry
   {
      wchar_t name[64];
      uint64_t interval;
      int64_t lastReport;
      int state;
   };

   void report(uint32_t index, int newState);

   Clock m_clock;
   EventSink m_eventSink;
   mutable Mutex m_mutex;
   std::vector<Entry> m_entries;
};

// The sink of the process-wide watchdog: what SetWatchdogStateSink installed,
// nothing before.
void ReportWatchdogState(int state, const wchar_t *threadName);
