// A check run on a thread of its own at a fixed interval until stopped or shutdown.
#include "periodic-check.h"

#include <ovshutdown.h>

#include <utility>

void PeriodicCheck::start(std::function<void()> check, uint32_t intervalMs)
{
   m_stop.reset();
   m_thread = ThreadCreateEx(
       [this, check = std::move(check), intervalMs]
       {
          do
          {
             check();
          } while (!m_stop.wait(intervalMs) && !IsShutdownInProgress());
       });
}

void PeriodicCheck::stop()
{
   m_stop.set();
   if (m_thread != INVALID_THREAD_HANDLE)
   {
      ThreadJoin(m_thread);
      m_thread = INVALID_THREAD_HANDLE;
   }
}
