// The refused connections' log rate: a line of its own for the first
// refusal after a quiet interval, then one count per interval.
#include "refused-connection-log.h"

bool RefusedConnectionLog::admit(time_t now)
{
   LockGuard guard(m_lock);
   if ((m_heldBack == 0) && intervalPassed(now))
   {
      m_lastLine = now;
      return true;
   }
   m_heldBack++;
   return false;
}

uint32_t RefusedConnectionLog::takeHeldBack(time_t now)
{
   LockGuard guard(m_lock);
   if ((m_heldBack == 0) || !intervalPassed(now))
      return 0;
   uint32_t count = m_heldBack;
   m_heldBack = 0;
   m_lastLine = now;
   return count;
}
