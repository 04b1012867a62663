// Thread pools: workers that take requests from the queue, started as the load needs, and the
// pool's creation, stop and destruction.
#include "threadpool-internal.h"
#include "ovlog.h"
#include "ovtime.h"

#define DEBUG_TAG L"threads.pool"

ThreadPool::ThreadPool(const wchar_t *name, int minThreads, int maxThreads, size_t stackSize)
    : m_name(name), m_minThreads(std::max(minThreads, 1)), m_maxThreads(std::max(maxThreads, std::max(minThreads, 1))),
      m_stackSize(stackSize)
{
}

// Caller holds m_lock, so this must not log: a log writer may queue work on
// this very pool. A new worker counts as idle from the start, so a burst of
// requests does not start one thread per request before any is running. When
// the system refuses a thread the pool goes on with the workers it has.
bool ThreadPool::startWorker()
{
   THREAD thread = ThreadCreateTask([this] { workerLoop(); }, m_stackSize, false);
   if (thread == INVALID_THREAD_HANDLE)
      return false;
   m_threads++;
   m_idleThreads++;
   m_stats.threadStarts++;
   return true;
}

bool ThreadPool::start()
{
   std::lock_guard<std::mutex> guard(m_lock);
   for (int i = 0; i < m_minThreads; i++)
      if (!startWorker())
         return false;
   m_maintenanceThread = ThreadCreateTask([this] { maintenanceLoop(); }, 0, true);
   return m_maintenanceThread != INVALID_THREAD_HANDLE;
}

void ThreadPool::runRequest(PoolRequest &request)
{
   if (request.call.function != nullptr)
      request.call.function(request.call.object);
   else
      request.task();
   // captured references go before the request counts as done
   request.task = nullptr;
   request.call.object.reset();
}

void ThreadPool::workerLoop()
{
   ThreadSetName(m_name.cstr());
   std::unique_lock<std::mutex> guard(m_lock);
   while (true)
   {
      if (m_queue.empty())
      {
         if (m_shutdown)
            break;
         if (m_stopRequests > 0)
         {
            m_stopRequests--;
            break;
         }
         m_waitingThreads++;
         m_workAvailable.wait(guard);
         m_waitingThreads--;
         if (m_wakeupsPending > 0)
            m_wakeupsPending--;
         continue;
      }

      PoolRequest request = std::move(m_queue.front());
      m_queue.pop_front();
      wakeWorkerIfNeeded();
      m_idleThreads--;
      m_busyThreads++;
      m_stats.addWaitTime(GetMonotonicClockTime() - request.queuedAt);
      bool counted = request.counted;
      guard.unlock();

      runRequest(request);

      guard.lock();
      m_busyThreads--;
      m_idleThreads++;
      if (counted)
         m_activeRequests--;
   }
   m_idleThreads--;
   m_threads--;
   m_stats.threadStops++;
   // Notified under the lock: the destroying thread may free the pool as soon
   // as it sees the count drop, and this thread touches nothing after unlocking.
   m_workersStopped.notify_all();
}

// Caller holds m_lock. A waiting worker is woken only for a request that no
// worker woken before will take, and one at a time: each worker that takes
// a request wakes the next while more wait. So short requests queued in a
// burst do not wake one sleeping thread each, and the producer does not
// lose its core to every worker it wakes.
void ThreadPool::wakeWorkerIfNeeded()
{
   if (m_waitingThreads > m_wakeupsPending && m_queue.size() > static_cast<size_t>(m_wakeupsPending))
   {
      m_wakeupsPending++;
      m_workAvailable.notify_one();
   }
}

// Caller holds m_lock.
void ThreadPool::dispatchQueued()
{
   while (m_queue.size() > static_cast<size_t>(m_idleThreads) && m_threads < m_maxThreads && startWorker())
      ;
   wakeWorkerIfNeeded();
}

void ThreadPool::enqueue(PoolRequest &&request, bool countAsRequest)
{
   std::lock_guard<std::mutex> guard(m_lock);
   request.counted = countAsRequest;
   m_queue.push_back(std::move(request));
   if (countAsRequest)
   {
      m_activeRequests++;
      m_stats.totalRequests++;
   }
   dispatchQueued();
}

void ThreadPool::execute(std::function<void()> &&task)
{
   enqueue(PoolRequest{std::move(task), GetMonotonicClockTime()}, true);
}

template <typename T, typename Make> void ThreadPool::enqueueBatch(std::vector<T> &items, Make makeRequest)
{
   if (items.empty())
      return;
   int64_t now = GetMonotonicClockTime();
   std::lock_guard<std::mutex> guard(m_lock);
   for (T &item : items)
      m_queue.push_back(makeRequest(item, now));
   m_activeRequests += static_cast<int>(items.size());
   m_stats.totalRequests += items.size();
   dispatchQueued();
}

void ThreadPool::executeAll(std::vector<std::function<void()>> &&tasks)
{
   enqueueBatch(tasks, [](std::function<void()> &task, int64_t now) { return PoolRequest{std::move(task), now}; });
}

void ThreadPool::executeCalls(std::vector<PoolCall> &&calls)
{
   enqueueBatch(calls, [](PoolCall &call, int64_t now) { return PoolRequest{nullptr, now, true, std::move(call)}; });
}

void ThreadPool::stop()
{
   std::unique_lock<std::mutex> guard(m_lock);
   m_shutdown = true;
   m_workAvailable.notify_all();
   m_maintenanceWakeup.notify_all();
   guard.unlock();

   ThreadJoin(m_maintenanceThread);

   guard.lock();
   std::multimap<int64_t, std::function<void()>> dropped;
   dropped.swap(m_delayed);
   m_workersStopped.wait(guard, [this] { return m_threads == 0; });
   guard.unlock();
}

ThreadPool *ThreadPoolCreate(const wchar_t *name, int minThreads, int maxThreads, size_t stackSize)
{
   auto *pool = new ThreadPool(name, minThreads, maxThreads, stackSize);
   if (!pool->start())
   {
      pool->stop();
      delete pool;
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot start threads of thread pool %ls", name);
      return nullptr;
   }
   RegisterThreadPool(pool);
   ovlog_debug_tag(DEBUG_TAG, 1, L"Thread pool %ls initialized (min=%d, max=%d)", name, minThreads, maxThreads);
   return pool;
}

void ThreadPoolDestroy(ThreadPool *pool)
{
   if (pool == nullptr)
      return;
   ovlog_debug_tag(DEBUG_TAG, 3, L"Stopping threads in thread pool %ls", pool->name().cstr());
   UnregisterThreadPool(pool);
   pool->stop();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Thread pool %ls destroyed", pool->name().cstr());
   delete pool;
}

void ThreadPoolExecuteTask(ThreadPool *pool, std::function<void()> task)
{
   pool->execute(std::move(task));
}

void ThreadPoolExecuteTasks(ThreadPool *pool, std::vector<std::function<void()>> tasks)
{
   pool->executeAll(std::move(tasks));
}

void ThreadPoolExecuteCalls(ThreadPool *pool, std::vector<PoolCall> calls)
{
   pool->executeCalls(std::move(calls));
}
