// The lock of a node's primary agent connection. Its owner may take it
// again; a caller that must not wait long tries for a bounded time only:
// at once, then five rounds of spinning and a 50 ms sleep, each followed
// by one more try.
//
// Thread-safety: any thread.
#pragma once

#include <mutex>

class AgentConnectionLock
{
 public:
   void lock() { m_mutex.lock(); }
   void unlock() { m_mutex.unlock(); }
   // True with the lock held.
   bool lockWithBoundedWait();

 private:
   std::recursive_timed_mutex m_mutex;
};
