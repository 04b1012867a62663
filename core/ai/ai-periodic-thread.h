// A thread of the assistant that runs one pass every interval until it is
// stopped or the server shuts down. It waits on a wake-up condition of its
// own that is never destroyed: a process that ends without a shutdown
// (tests, a failed start) must not wait at exit for a condition a sleeping
// thread still holds.
#pragma once

#include <ovmutex.h>
#include <ovthread.h>

#include <cstdint>
#include <functional>

class AIPeriodicThread
{
 public:
   // Starts the thread once; the first pass runs one interval after the start.
   void start(uint64_t intervalSeconds, std::function<void()> pass, const wchar_t *debugTag, const wchar_t *startedText,
              const wchar_t *stoppedText);
   // Wakes the thread and waits for it to end.
   void stop();

 private:
   THREAD m_thread = INVALID_THREAD_HANDLE;
   Condition *m_wakeUp = new Condition(true);
};
