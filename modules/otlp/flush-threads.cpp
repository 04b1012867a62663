// The flush threads' start and stop, and the list of those running that the
// module's shutdown stops. The list holds weak references: a driver that
// goes away takes its queue with it, and a stop in progress keeps the
// queue alive until its thread has ended.
#include "otlp-flush-queue.h"

#include <algorithm>

namespace
{
std::mutex s_runningLock;
std::vector<std::weak_ptr<OtlpFlushThread>> s_running;
} // namespace

bool OtlpFlushThread::startThread(std::function<void()> body)
{
   std::lock_guard<std::mutex> guard(m_stopLock);
   m_thread = ThreadCreateEx(std::move(body));
   if (m_thread == INVALID_THREAD_HANDLE)
      return false;
   std::lock_guard<std::mutex> runningGuard(s_runningLock);
   s_running.erase(std::remove_if(s_running.begin(), s_running.end(), [](const std::weak_ptr<OtlpFlushThread> &t) { return t.expired(); }),
                   s_running.end());
   s_running.push_back(weak_from_this());
   return true;
}

void OtlpFlushThread::stop()
{
   std::lock_guard<std::mutex> guard(m_stopLock);
   if (m_thread == INVALID_THREAD_HANDLE)
      return;
   {
      std::lock_guard<std::mutex> queueGuard(m_lock);
      m_stop = true;
   }
   m_condition.notify_all();
   ThreadJoin(m_thread);
   m_thread = INVALID_THREAD_HANDLE;
}

void StopOtlpFlushThreads()
{
   std::vector<std::shared_ptr<OtlpFlushThread>> running;
   {
      std::lock_guard<std::mutex> guard(s_runningLock);
      for (const std::weak_ptr<OtlpFlushThread> &thread : s_running)
         if (std::shared_ptr<OtlpFlushThread> alive = thread.lock())
            running.push_back(std::move(alive));
      s_running.clear();
   }
   for (const std::shared_ptr<OtlpFlushThread> &thread : running)
      thread->stop();
}
