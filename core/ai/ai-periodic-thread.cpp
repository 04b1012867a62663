// The assistant's periodic threads: a pass per interval, woken at once by
// a stop or the server's shutdown.
#include "ai-periodic-thread.h"

#include <ovlog.h>
#include <ovshutdown.h>

#include <algorithm>
#include <cstdint>
#include <string>

void AIPeriodicThread::start(uint64_t intervalSeconds, std::function<void()> pass, const wchar_t *debugTag, const wchar_t *startedText,
                             const wchar_t *stoppedText)
{
   if (m_thread != INVALID_THREAD_HANDLE)
      return;
   Condition *wakeUp = m_wakeUp;
   // A zero interval would spin; a huge one would overflow the wait.
   uint32_t waitMs = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(intervalSeconds, 1) * 1000, UINT32_MAX - 1));
   m_thread = ThreadCreateEx(
       [=]()
       {
          std::wstring tag = debugTag;
          ovlog_debug_tag(tag.c_str(), 1, L"%ls", startedText);
          while (!wakeUp->wait(waitMs) && !IsShutdownInProgress())
             pass();
          ovlog_debug_tag(tag.c_str(), 1, L"%ls", stoppedText);
       });
}

void AIPeriodicThread::stop()
{
   if (m_thread == INVALID_THREAD_HANDLE)
      return;
   m_wakeUp->set();
   ThreadJoin(m_thread);
   m_thread = INVALID_THREAD_HANDLE;
}
