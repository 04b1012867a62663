// A thread of its own that runs a check at once and then every interval,
// until it is stopped or the process shuts down (health checks of channels
// and forwarders).
//
// Thread-safety: start and stop come from one thread at a time.
#pragma once

#include <ovmutex.h>
#include <ovthread.h>

#include <cstdint>
#include <functional>

class PeriodicCheck
{
 public:
   PeriodicCheck() : m_stop(true) {}
   PeriodicCheck(const PeriodicCheck &) = delete;
   PeriodicCheck &operator=(const PeriodicCheck &) = delete;

   void start(std::function<void()> check, uint32_t intervalMs);
   // Returns once the thread has ended; stopping a stopped check does nothing.
   void stop();

 private:
   THREAD m_thread = INVALID_THREAD_HANDLE;
   Condition m_stop;
};
