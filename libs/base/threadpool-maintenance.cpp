// The pool's maintenance thread: delayed requests run when due, the queue sampled each second,
// and workers added or retired as the average wait time rises or falls.
#include "threadpool-internal.h"
#include "ovlog.h"
#include "ovtime.h"

// Runs the timed side of a pool on one thread, which sleeps until the nearest of three deadlines:
// the next sample, the next resize check or the earliest delayed request. Requests that fall due
// move to the ordinary queue, so workers run them and this thread does not. m_lock guards the
// shared state and is released around enqueueing and logging.
#define DEBUG_TAG L"threads.pool"

static const int64_t SAMPLE_INTERVAL = 1000; // milliseconds

void ThreadPool::schedule(int64_t delayMs, std::function<void()> &&task)
{
   if (delayMs <= 0)
   {
      execute(std::move(task));
      return;
   }
   std::lock_guard<std::mutex> guard(m_lock);
   auto it = m_delayed.emplace(GetMonotonicClockTime() + delayMs, std::move(task));
   // Later deadlines need no wake-up, as the thread already sleeps no longer than the earliest
   // one.
   if (it == m_delayed.begin())
      m_maintenanceWakeup.notify_all(); // new earliest deadline
}

// Caller holds m_lock; due requests join the queue in due order.
void ThreadPool::runDueRequests(std::unique_lock<std::mutex> &guard)
{
   int64_t now = GetMonotonicClockTime();
   while (!m_delayed.empty() && m_delayed.begin()->first <= now)
   {
      auto node = m_delayed.extract(m_delayed.begin());
      // enqueue locks m_lock itself, and std::mutex is not recursive. The map may change
      // meanwhile, so each turn looks up the front again.
      guard.unlock();
      enqueue(PoolRequest{std::move(node.mapped()), now}, true);
      guard.lock();
   }
}

// Caller holds m_lock; the outcome is logged by the caller once it is released.
ThreadPool::ResizeAction ThreadPool::resize()
{
   double waitTime = m_stats.waitTimeEMA.value();
   if (waitTime > ThreadPoolHighWatermark() && m_threads < m_maxThreads)
      return startWorker() ? ResizeAction::GREW : ResizeAction::NONE;
   // Stops already asked for count as done: with 5 threads, 1 pending stop and a minimum of 4, 5 -
   // 1 is not above 4 and nobody else is retired.
   if (waitTime < ThreadPoolLowWatermark() && m_idleThreads > m_stopRequests && m_threads - m_stopRequests > m_minThreads)
   {
      m_stopRequests++;
      m_workAvailable.notify_all();
      return ResizeAction::SHRANK;
   }
   return ResizeAction::NONE;
}

void ThreadPool::logResize(ResizeAction action, int threads)
{
   if (action == ResizeAction::GREW)
      ovlog_debug_tag(DEBUG_TAG, 3, L"Thread pool %ls: waiting time above high watermark, worker added (%d threads)", m_name.cstr(), threads);
   else if (action == ResizeAction::SHRANK)
      ovlog_debug_tag(DEBUG_TAG, 3, L"Thread pool %ls: idle worker released (%d threads)", m_name.cstr(), threads - 1);
}

void ThreadPool::maintenanceLoop()
{
   StringBuffer threadName(L"TPM/");
   threadName.append(m_name);
   ThreadSetName(threadName.cstr());

   int64_t nextSample = GetMonotonicClockTime() + SAMPLE_INTERVAL;
   int64_t nextResize = GetMonotonicClockTime() + ThreadPoolResizeInterval();
   std::unique_lock<std::mutex> guard(m_lock);
   while (!m_shutdown)
   {
      int64_t wakeup = std::min(nextSample, nextResize);
      if (!m_delayed.empty())
         wakeup = std::min(wakeup, m_delayed.begin()->first);
      int64_t now = GetMonotonicClockTime();
      // Waking early is harmless, since every deadline is checked again against the clock below.
      if (wakeup > now)
         m_maintenanceWakeup.wait_for(guard, std::chrono::milliseconds(wakeup - now));
      if (m_shutdown)
         break;

      runDueRequests(guard);
      now = GetMonotonicClockTime();
      if (now >= nextSample)
      {
         m_stats.addQueueSample(m_queue.size(), m_activeRequests);
         // Counted from now, so a late pass takes one sample instead of a burst to catch up.
         nextSample = now + SAMPLE_INTERVAL;
      }
      if (now >= nextResize)
      {
         ResizeAction action = resize();
         // Read before unlocking: a worker just asked to stop needs m_lock to leave and is still
         // counted, hence the minus one in logResize.
         int threads = m_threads;
         nextResize = now + ThreadPoolResizeInterval();
         guard.unlock();
         logResize(action, threads);
         guard.lock();
      }
   }
}

void ThreadPoolScheduleTask(ThreadPool *pool, int64_t delayMs, std::function<void()> task)
{
   pool->schedule(delayMs, std::move(task));
}

int64_t ThreadPoolDelayUntil(time_t runTime)
{
   // A time already past gives a negative delay, which schedule treats as run at once.
   return static_cast<int64_t>(runTime) * 1000 - GetCurrentTimeMs();
}
