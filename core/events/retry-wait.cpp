// The wait between delivery attempts: seconds cut short by a stop or shutdown, or the wait a
// test put in its place.
#include "retry-wait.h"

#include <ovshutdown.h>

void RetryWait::replace(std::function<bool(uint32_t seconds)> replacement)
{
   LockGuard lock(m_lock);
   m_replacement = std::move(replacement);
}

bool RetryWait::wait(Condition &stopped, uint32_t seconds)
{
   {
      LockGuard lock(m_lock);
      if (m_replacement)
         return m_replacement(seconds);
   }
   for (uint32_t i = 0; i < seconds; i++)
   {
      if (stopped.wait(1000) || IsShutdownInProgress())
         return true;
   }
   return false;
}
