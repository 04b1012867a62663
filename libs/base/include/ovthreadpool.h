// Named pools of worker threads that run short requests. A pool keeps at
// least its minimum number of workers, starts more (up to its maximum) while
// requests wait, and stops idle workers above the minimum when waiting times
// stay low. Requests may run at once, after a delay, at a given time, or
// serialised by a key: requests with the same key run one at a time in
// submission order, requests with different keys in parallel.
//
// A request is any callable with its arguments, copied (or moved) into the
// request; member functions take the object (raw or shared pointer) as their
// first argument. A request holds what it captures until it has run.
//
// Thread-safe. ThreadPoolDestroy runs every queued request before it returns;
// delayed requests that are not yet due are dropped. A pool must not be used
// after it was destroyed, and must not be destroyed from one of its workers.
#pragma once

#include "ovstring.h"
#include "ovstrlist.h"
#include <ctime>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ThreadPool;

// Statistics of one pool. Percentages are relative to the current number of
// threads. Load averages are the number of active requests averaged over 1, 5
// and 15 minutes. EMA: exponential moving average; SMA: simple moving average
// over the latest samples; SD: standard deviation of those samples. Wait time
// is how long a request waited before a worker took it, in milliseconds;
// queue size is sampled once a second.
struct ThreadPoolInfo
{
   String name;
   int minThreads;
   int maxThreads;
   int curThreads;
   int activeRequests;    // queued or running
   int scheduledRequests; // delayed, not yet due
   uint64_t totalRequests;
   uint64_t threadStarts;
   uint64_t threadStops;
   int usage; // per cent of the current threads busy with a request
   int load;  // active requests
   double loadAvg[3];
   uint32_t waitTimeEMA;
   uint32_t waitTimeSMA;
   uint32_t waitTimeSD;
   uint32_t queueSizeEMA;
   uint32_t queueSizeSMA;
   uint32_t queueSizeSD;
};

// stackSize 0 takes the process default (ThreadSetDefaultStackSize).
ThreadPool *ThreadPoolCreate(const wchar_t *name, int minThreads, int maxThreads, size_t stackSize = 0);
void ThreadPoolDestroy(ThreadPool *pool);

// Null when no pool has that name (compared exactly).
ThreadPool *ThreadPoolGetByName(const wchar_t *name);
StringList ThreadPoolGetAllPools();
void ThreadPoolGetInfo(ThreadPool *pool, ThreadPoolInfo *info);
// False when no pool has that name.
bool ThreadPoolGetInfo(const wchar_t *name, ThreadPoolInfo *info);

// Resizing of every pool: responsiveness is the number of resize checks per
// minute (1..60); a pool whose wait time EMA is above the high watermark (ms)
// gets one more worker per check, one below the low watermark releases one
// idle worker above its minimum per check. False for values out of range
// (nothing changes then).
bool ThreadPoolSetResizeParameters(int responsiveness, uint32_t waitTimeHighWatermark, uint32_t waitTimeLowWatermark);

// Number of requests queued or running under the key.
int ThreadPoolGetSerializedRequestCount(ThreadPool *pool, const wchar_t *key);

// The untyped forms behind the templates below.
void ThreadPoolExecuteTask(ThreadPool *pool, std::function<void()> task);
// Queues the requests in their order in one step, as a producer of many
// short requests would otherwise contend with the workers for every one.
void ThreadPoolExecuteTasks(ThreadPool *pool, std::vector<std::function<void()>> tasks);

// A request that calls function with object. A std::function holding the two
// takes a heap block, which a producer queueing thousands of requests at a
// time makes and the workers free against its heap's lock; a call does not.
struct PoolCall
{
   void (*function)(const std::shared_ptr<void> &object);
   std::shared_ptr<void> object;
};
// Queues the calls in their order in one step, like ThreadPoolExecuteTasks.
void ThreadPoolExecuteCalls(ThreadPool *pool, std::vector<PoolCall> calls);
void ThreadPoolExecuteSerializedTask(ThreadPool *pool, const wchar_t *key, std::function<void()> task);
void ThreadPoolScheduleTask(ThreadPool *pool, int64_t delayMs, std::function<void()> task);

template <typename F, typename... Args> std::function<void()> BindPoolRequest(F &&f, Args &&...args)
{
   return [f = std::forward<F>(f), ... args = std::forward<Args>(args)]() mutable { std::invoke(f, args...); };
}

template <typename F, typename... Args> void ThreadPoolExecute(ThreadPool *pool, F &&f, Args &&...args)
{
   ThreadPoolExecuteTask(pool, BindPoolRequest(std::forward<F>(f), std::forward<Args>(args)...));
}

template <typename F, typename... Args> void ThreadPoolExecuteSerialized(ThreadPool *pool, const wchar_t *key, F &&f, Args &&...args)
{
   ThreadPoolExecuteSerializedTask(pool, key, BindPoolRequest(std::forward<F>(f), std::forward<Args>(args)...));
}

// Runs the request after delay milliseconds.
template <typename F, typename... Args> void ThreadPoolScheduleRelative(ThreadPool *pool, uint32_t delay, F &&f, Args &&...args)
{
   ThreadPoolScheduleTask(pool, delay, BindPoolRequest(std::forward<F>(f), std::forward<Args>(args)...));
}

// Runs the request at runTime (seconds since 1970); a time in the past runs it at once.
int64_t ThreadPoolDelayUntil(time_t runTime);
template <typename F, typename... Args> void ThreadPoolScheduleAbsolute(ThreadPool *pool, time_t runTime, F &&f, Args &&...args)
{
   ThreadPoolScheduleTask(pool, ThreadPoolDelayUntil(runTime), BindPoolRequest(std::forward<F>(f), std::forward<Args>(args)...));
}
