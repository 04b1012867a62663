// Requests serialised by key: one pool request drains a key's queue, so requests of one key run
// in order and never at once.
#include "threadpool-internal.h"
#include "ovtime.h"

// One pool request drains a key's queue, so requests of one key never
// overlap and keep their order, while each key occupies at most one worker.
void ThreadPool::executeSerialized(const wchar_t *key, std::function<void()> &&task)
{
   std::wstring serialKey(key);
   {
      std::lock_guard<std::mutex> serialGuard(m_serialLock);
      auto [it, created] = m_serialQueues.try_emplace(serialKey);
      it->second.requests.push_back(PoolRequest{std::move(task), GetMonotonicClockTime()});
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_activeRequests++;
         m_stats.totalRequests++;
      }
      if (!created)
         return; // the request already draining this key will take it
   }
   enqueue(PoolRequest{[this, serialKey] { runSerialQueue(serialKey); }, GetMonotonicClockTime()}, false);
}

void ThreadPool::runSerialQueue(const std::wstring &key)
{
   std::unique_lock<std::mutex> serialGuard(m_serialLock);
   while (true)
   {
      auto it = m_serialQueues.find(key);
      SerialQueue &queue = it->second;
      if (queue.requests.empty())
      {
         m_serialQueues.erase(it);
         return;
      }
      PoolRequest request = std::move(queue.requests.front());
      queue.requests.pop_front();
      queue.running = true;
      serialGuard.unlock();

      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_stats.addWaitTime(GetMonotonicClockTime() - request.queuedAt);
      }
      runRequest(request);
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_activeRequests--;
      }

      serialGuard.lock();
      m_serialQueues.find(key)->second.running = false;
   }
}

int ThreadPool::serializedRequestCount(const wchar_t *key)
{
   std::lock_guard<std::mutex> serialGuard(m_serialLock);
   auto it = m_serialQueues.find(key);
   if (it == m_serialQueues.end())
      return 0;
   return static_cast<int>(it->second.requests.size()) + (it->second.running ? 1 : 0);
}

void ThreadPoolExecuteSerializedTask(ThreadPool *pool, const wchar_t *key, std::function<void()> task)
{
   pool->executeSerialized(key, std::move(task));
}

int ThreadPoolGetSerializedRequestCount(ThreadPool *pool, const wchar_t *key)
{
   return pool->serializedRequestCount(key);
}
