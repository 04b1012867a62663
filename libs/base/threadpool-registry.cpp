// All thread pools of the process by name, their information, and the resize parameters they
// share.
#include "threadpool-internal.h"

#include <algorithm>
#include <atomic>
#include <vector>

// Keeps the list of registered pools under s_poolsLock, and the resize settings in atomics outside
// it. Maintenance threads read those settings while holding their pool's m_lock, so the getters
// must stay free of s_poolsLock.
static std::mutex s_poolsLock;
static std::vector<ThreadPool *> s_pools;

static std::atomic<int> s_resizeInterval{5000};
static std::atomic<uint32_t> s_highWatermark{100};
static std::atomic<uint32_t> s_lowWatermark{50};

void RegisterThreadPool(ThreadPool *pool)
{
   std::lock_guard<std::mutex> guard(s_poolsLock);
   s_pools.push_back(pool);
}

void UnregisterThreadPool(ThreadPool *pool)
{
   std::lock_guard<std::mutex> guard(s_poolsLock);
   s_pools.erase(std::remove(s_pools.begin(), s_pools.end(), pool), s_pools.end());
}

ThreadPool *ThreadPoolGetByName(const wchar_t *name)
{
   std::lock_guard<std::mutex> guard(s_poolsLock);
   for (ThreadPool *pool : s_pools)
      if (pool->name().equals(name))
         return pool;
   return nullptr;
}

StringList ThreadPoolGetAllPools()
{
   StringList names;
   std::lock_guard<std::mutex> guard(s_poolsLock);
   for (ThreadPool *pool : s_pools)
      names.add(pool->name());
   return names;
}

bool ThreadPoolGetInfo(const wchar_t *name, ThreadPoolInfo *info)
{
   // Held throughout so that the pool cannot be destroyed while it is read.
   std::lock_guard<std::mutex> guard(s_poolsLock);
   for (ThreadPool *pool : s_pools)
   {
      if (pool->name().equals(name))
      {
         // Takes the pool's m_lock inside s_poolsLock; taking the two in the opposite order
         // elsewhere could deadlock.
         ThreadPoolGetInfo(pool, info);
         return true;
      }
   }
   return false;
}

bool ThreadPoolSetResizeParameters(int responsiveness, uint32_t waitTimeHighWatermark, uint32_t waitTimeLowWatermark)
{
   if (responsiveness < 1 || responsiveness > 60 || waitTimeLowWatermark > waitTimeHighWatermark)
      return false;
   // Responsiveness is checks per minute: 12 gives 5000 ms, and the limits 1 and 60 give 60000 and
   // 1000. A running pool picks up the new interval after its next check, whose time is already
   // set.
   s_resizeInterval = 60000 / responsiveness;
   s_highWatermark = waitTimeHighWatermark;
   s_lowWatermark = waitTimeLowWatermark;
   return true;
}

int ThreadPoolResizeInterval()
{
   return s_resizeInterval;
}

uint32_t ThreadPoolHighWatermark()
{
   return s_highWatermark;
}

uint32_t ThreadPoolLowWatermark()
{
   return s_lowWatermark;
}
