// The wait between two delivery attempts of a queue worker (notification
// channels, event forwarders): a second at a time, so that the worker's stop
// or the server's shutdown ends it at once. Tests replace it to see the
// waits instead of sleeping them.
//
// Thread-safety: any thread; the replacement is called under the lock, so
// replacing it waits for calls in progress.
#pragma once

#include <ovmutex.h>

#include <cstdint>
#include <functional>

class RetryWait
{
   Mutex m_lock;
   std::function<bool(uint32_t)> m_replacement;

 public:
   // The replacement gets the seconds and returns true to give up; empty
   // restores the real wait.
   void replace(std::function<bool(uint32_t seconds)> replacement);
   // True when the stop, the shutdown or the replacement ended the wait.
   bool wait(Condition &stopped, uint32_t seconds);
};
