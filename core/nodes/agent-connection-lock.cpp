// The bounded wait for a node's agent connection lock: tries, rounds of spinning and short
// sleeps, then giving up.
#include "ovcore-nodes-agent-lock.h"

#include <chrono>
#include <thread>

static const int AGENT_LOCK_WAIT_ROUNDS = 5;
static const int AGENT_LOCK_SPIN_COUNT = 4000;
static const std::chrono::milliseconds AGENT_LOCK_SLEEP(50);

bool AgentConnectionLock::lockWithBoundedWait()
{
   if (m_mutex.try_lock())
      return true;
   for (int round = 0; round < AGENT_LOCK_WAIT_ROUNDS; round++)
   {
      for (int spin = 0; spin < AGENT_LOCK_SPIN_COUNT; spin++)
         if (m_mutex.try_lock())
            return true;
      std::this_thread::sleep_for(AGENT_LOCK_SLEEP);
      if (m_mutex.try_lock())
         return true;
   }
   return false;
}
