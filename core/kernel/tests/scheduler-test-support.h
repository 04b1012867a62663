// What the scheduler tests share: the pool "SCHEDULER" running on a clock
// the tests set, and a wait for what the pool brings about.
#pragma once

#include "../scheduler-internal.h"

#include <ovthread.h>
#include <ovthreadpool.h>

#include <atomic>
#include <ctime>
#include <functional>

inline std::atomic<time_t> s_now{1000000};

inline time_t TestClock()
{
   return s_now;
}

inline void StartTestScheduler()
{
   g_schedulerThreadPool = ThreadPoolCreate(L"SCHEDULER", 4, 8);
   SetSchedulerClock(TestClock);
}

inline void StopTestScheduler()
{
   SetSchedulerClock(nullptr);
   ThreadPoolDestroy(g_schedulerThreadPool);
   g_schedulerThreadPool = nullptr;
}

// Awaits a condition that another thread brings about; the limit only
// guards against a hang.
inline bool WaitFor(const std::function<bool()> &done)
{
   for (int i = 0; i < 4000; i++)
   {
      if (done())
         return true;
      ThreadSleepMs(5);
   }
   return done();
}

inline bool AllTasksIdle()
{
   auto idle = [](ObjectArray<ScheduledTask> &list, Mutex &lock)
   {
      LockGuardT<Mutex> guard(lock);
      for (ScheduledTask *t : list)
         if (t->isRunning())
            return false;
      return true;
   };
   return idle(g_oneTimeTasks, g_oneTimeTasksLock) && idle(g_recurrentTasks, g_recurrentTasksLock);
}
