// The assistant's periodic threads: a pass per interval, woken at once by
// a stop or the server's shutdown.
#include "ai-periodic-thread.h"

#include <ovlog.h>
#include <ovshutdown.h>

#include <string>

void AIPeriodicThread::start(uint32_t intervalSeconds, std::function<void()> pass, const wchar_t *debugTag, const wchar_t *startedText,
                             const wchar_t *stoppedText)
{
   if (m_thread != INVALID_THREAD_HANDLE)
      return;
   Condition *wakeUp = m_wakeUp;
   m_thread = ThreadCreateEx(
       [=]()
       {
          std::wstring tag = debugTag;
          ovlog_debug_tag(tag.c_str(), 1, L"%ls", startedText);
          while (!wakeUp->wait(intervalSeconds * 1000) && !IsShutdownInProgress())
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
