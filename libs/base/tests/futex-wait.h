// Whether a thread of this process sleeps in a futex wait, which is where a
// thread blocked on a mutex, a condition or a lock lies. A test thread that
// publishes its id and then blocks has reached its wait once this holds, so
// the test waits for that instead of for a pause that guesses how long
// getting there takes.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <string>

inline bool ThreadWaitsInFutex(pid_t threadId)
{
   if (threadId == 0)
      return false;
   // The first field is the number of the system call the thread is in, or
   // a word when it runs.
   std::ifstream calls("/proc/self/task/" + std::to_string(threadId) + "/syscall");
   long call = -1;
   calls >> call;
   return call == SYS_futex;
}
