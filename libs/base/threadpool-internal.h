// The thread pool object behind the opaque ThreadPool handle of
// ovthreadpool.h, shared by the files that implement its aspects:
//   threadpool.cpp            workers, queue, growth, destruction
//   threadpool-serialized.cpp requests serialised by key
//   threadpool-maintenance.cpp delayed requests, sampling, shrinking
//   threadpool-stats.cpp      moving averages and ThreadPoolGetInfo
//   threadpool-registry.cpp   pools by name and resize parameters
//
// Locking: m_lock guards the queue, the worker counters, the delayed requests
// and the statistics; m_serialLock guards the serialisation queues. Neither
// is held while a request runs or while logging (a log writer may queue work
// on a pool). m_serialLock may be taken before m_lock, never the other way
// round.
#pragma once

#include "ovthread.h"
#include "ovthreadpool.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Either task or call is set.
struct PoolRequest
{
   std::function<void()> task;
   int64_t queuedAt; // monotonic milliseconds
   // Whether the request is one of the pool's active requests; the request
   // draining a serialised key is not (each of the key's requests is).
   bool counted = true;
   PoolCall call = {nullptr, nullptr};
};

// Simple moving average and standard deviation over the latest samples.
class SampleWindow
{
   static constexpr int SIZE = 64;
   int64_t m_samples[SIZE] = {};
   int m_count = 0;
   int m_next = 0;
   int64_t m_sum = 0;
   double m_sumOfSquares = 0;

public:
   void add(int64_t value);
   double mean() const;
   double standardDeviation() const;
};

class MovingAverage
{
   double m_value = 0;
   bool m_empty = true;

public:
   void add(double sample, double weight);
   double value() const { return m_value; }
};

struct SerialQueue
{
   std::deque<PoolRequest> requests;
   bool running = false;
};

struct PoolStatistics
{
   uint64_t totalRequests = 0;
   uint64_t threadStarts = 0;
   uint64_t threadStops = 0;
   MovingAverage waitTimeEMA;
   SampleWindow waitTimes;
   MovingAverage queueSizeEMA;
   SampleWindow queueSizes;
   double loadAvg[3] = {0, 0, 0};

   void addWaitTime(int64_t ms);
   void addQueueSample(size_t queueSize, int activeRequests);
};

class ThreadPool
{
   friend void ThreadPoolGetInfo(ThreadPool *pool, ThreadPoolInfo *info);

   String m_name;
   int m_minThreads;
   int m_maxThreads;
   size_t m_stackSize;

   std::mutex m_lock;
   std::condition_variable m_workAvailable;
   std::condition_variable m_workersStopped;
   std::condition_variable m_maintenanceWakeup;
   std::deque<PoolRequest> m_queue;
   std::multimap<int64_t, std::function<void()>> m_delayed; // by monotonic due time
   int m_threads = 0;
   int m_idleThreads = 0;     // waiting for work, or started and not yet waiting
   int m_busyThreads = 0;
   int m_waitingThreads = 0;  // blocked on m_workAvailable: only they need a wake-up
   int m_wakeupsPending = 0;  // of those, woken for a request and not yet back at the queue
   int m_stopRequests = 0;    // idle workers asked to end
   int m_activeRequests = 0;
   bool m_shutdown = false;
   PoolStatistics m_stats;
   THREAD m_maintenanceThread = INVALID_THREAD_HANDLE;

   std::mutex m_serialLock;
   std::unordered_map<std::wstring, SerialQueue> m_serialQueues;

   bool startWorker();
   void workerLoop();
   void runRequest(PoolRequest &request);
   void wakeWorkerIfNeeded();
   void dispatchQueued();
   void enqueue(PoolRequest &&request, bool countAsRequest);
   // Queues a batch of requests in their order under one lock taking.
   template <typename T, typename Make> void enqueueBatch(std::vector<T> &items, Make makeRequest);
   void runSerialQueue(const std::wstring &key);
   void maintenanceLoop();
   void runDueRequests(std::unique_lock<std::mutex> &guard);
   enum class ResizeAction
   {
      NONE,
      GREW,
      SHRANK
   };
   ResizeAction resize();
   void logResize(ResizeAction action, int threads);

public:
   ThreadPool(const wchar_t *name, int minThreads, int maxThreads, size_t stackSize);
   ThreadPool(const ThreadPool &) = delete;
   ThreadPool &operator=(const ThreadPool &) = delete;

   bool start();
   void stop();
   const String &name() const { return m_name; }

   void execute(std::function<void()> &&task);
   void executeAll(std::vector<std::function<void()>> &&tasks);
   void executeCalls(std::vector<PoolCall> &&calls);
   void executeSerialized(const wchar_t *key, std::function<void()> &&task);
   void schedule(int64_t delayMs, std::function<void()> &&task);
   int serializedRequestCount(const wchar_t *key);
};

// Resize settings shared by every pool.
int ThreadPoolResizeInterval(); // milliseconds between resize checks
uint32_t ThreadPoolHighWatermark();
uint32_t ThreadPoolLowWatermark();
void RegisterThreadPool(ThreadPool *pool);
void UnregisterThreadPool(ThreadPool *pool);
