// Parallel event processing: a dispatcher spreads the global queue over N
// workers and keeps the order of all events that share a selector value
// (the configured macro text expanded for each event). A selector value is
// bound to one worker; the binding moves to another worker only when none
// of its events is pending, so no two events of one value ever run at once
// or out of order.
//
// The dispatcher alone changes bindings and the bindings counts; each
// worker alone writes its counts and wait times. Readers of the statistics
// accept slightly stale figures; pending is shared and atomic.
//
// The dispatcher stages the events of one batch from the global queue per
// worker and hands each worker its share under one lock and with at most
// one wake-up; a staged event counts as waiting for its worker, so a
// binding stays while one of its events is staged. A binding counts its
// staged events apart and adds them to pending at the hand-over, so the
// dispatcher changes the line it shares with the worker once a batch, not
// once an event.
#include "event-processing.h"
#include "queue-selector.h"

#include "ovcore-configvars.h"
#include "ovcore-events-builder.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovthread.h>
#include <ovtime.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <unordered_map>

#define DEBUG_TAG L"event.proc"

static const int MAX_POOL_SIZE = 128;
static const size_t MAX_SELECTOR_BYTES = 128;
static const size_t BINDING_BLOCK_SIZE = 1024;
// Idle bindings are purged after this much event time, or when the queue
// stays empty for the dispatcher's wait.
static const time_t CLEANUP_INTERVAL = 30;
static const uint32_t DISPATCHER_WAIT_MS = 10000;
// The average wait time is fixed point with 11 fractional bits.
static const int64_t WAIT_TIME_ONE = 2048;
static const int64_t WAIT_TIME_KEPT = 2037;

// What the dispatcher writes and what the worker writes lie on cache lines
// of their own, so neither side's counting stalls the other.
struct EventProcessingWorker
{
   ObjectQueue<Event> queue{4096, Ownership::True};
   THREAD thread = INVALID_THREAD_HANDLE;
   int number = 0;
   alignas(64) std::vector<Event *> staged;
   std::atomic<int32_t> bindings{0};
   alignas(64) std::atomic<uint64_t> processedEvents{0};
   std::atomic<int64_t> averageWaitTime{0};
   std::atomic<uint32_t> maxWaitTime{0};

   // The dispatcher's view: queued for the worker or staged for it.
   size_t waiting() const { return queue.size() + staged.size(); }
};

struct EventQueueBinding
{
   char selector[MAX_SELECTOR_BYTES];
   size_t length;
   EventProcessingWorker *worker;
   // The dispatcher's alone: events of the batch being gathered.
   int32_t staged;
   alignas(64) std::atomic<int32_t> pending;

   std::string_view key() const { return std::string_view(selector, length); }
};

// Binding records come from blocks and return to a free list, so the
// dispatcher allocates nothing per event once the working set is built.
class BindingPool
{
 public:
   EventQueueBinding *acquire()
   {
      if (m_free.empty())
      {
         m_blocks.push_back(std::make_unique<EventQueueBinding[]>(BINDING_BLOCK_SIZE));
         for (size_t i = 0; i < BINDING_BLOCK_SIZE; i++)
            m_free.push_back(&m_blocks.back()[i]);
      }
      EventQueueBinding *binding = m_free.back();
      m_free.pop_back();
      return binding;
   }
   void release(EventQueueBinding *binding) { m_free.push_back(binding); }

 private:
   std::vector<std::unique_ptr<EventQueueBinding[]>> m_blocks;
   std::vector<EventQueueBinding *> m_free;
};

// Guards the worker array's life against the statistics readers.
static Mutex s_workersLock;
static std::vector<std::unique_ptr<EventProcessingWorker>> s_workers;
// The events in all worker queues, added at each hand-over and taken off
// as the workers take their batches, for readers that cannot take the lock
// for every event they post.
alignas(64) static std::atomic<int64_t> s_eventsInWorkerQueues{0};

static void AccountWaitTime(EventProcessingWorker *worker, int64_t wait)
{
   worker->averageWaitTime =
       (worker->averageWaitTime * WAIT_TIME_KEPT + (wait * WAIT_TIME_ONE) * (WAIT_TIME_ONE - WAIT_TIME_KEPT)) / WAIT_TIME_ONE;
   uint32_t waitMs = static_cast<uint32_t>(std::max<int64_t>(wait, 0));
   if (waitMs > worker->maxWaitTime)
      worker->maxWaitTime = waitMs;
}

static void EventWorker(EventProcessingWorker *worker)
{
   char name[16];
   snprintf(name, sizeof(name), "EP-%d", worker->number);
   ThreadSetName(name);
   ConsumeEvents(
       worker->queue, UINT32_MAX,
       [worker](Event *event)
       {
          AccountWaitTime(worker, GetCurrentTimeMs() - event->getQueueTime());
          // The event may be gone once processed.
          EventQueueBinding *binding = event->getQueueBinding();
          ProcessEvent(event, worker->number);
          binding->pending--;
          worker->processedEvents++;
       },
       [] {}, [](size_t taken) { s_eventsInWorkerQueues -= static_cast<int64_t>(taken); });
}

static int ConfiguredPoolSize()
{
   int size = ConfigReadInt(L"Events.Processor.PoolSize", 1);
   if (size < 1)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG,
                      L"Configured thread pool size for parallel event processing is invalid (configured value %d, adjusted to 1)", size);
      return 1;
   }
   if (size > MAX_POOL_SIZE)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG,
                      L"Configured thread pool size for parallel event processing is too big (configured value %d, adjusted to %d)", size,
                      MAX_POOL_SIZE);
      return MAX_POOL_SIZE;
   }
   return size;
}

struct SelectorHash
{
   // FNV-1a over the selector bytes.
   size_t operator()(std::string_view key) const
   {
      uint32_t hash = 2166136261u;
      for (char c : key)
         hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
      return hash;
   }
};

class EventDispatcher
{
 public:
   EventDispatcher(const wchar_t *selector, int poolSize) : m_selector(selector) { startWorkers(poolSize); }
   ~EventDispatcher() { stopWorkers(); }

   void run();

 private:
   QueueSelector m_selector;
   std::vector<EventProcessingWorker *> m_workers;
   std::unordered_map<std::string_view, EventQueueBinding *, SelectorHash> m_bindings;
   BindingPool m_pool;
   // The bindings with staged events.
   std::vector<EventQueueBinding *> m_staging;
   time_t m_lastCleanup = 0;
   // The queue time of the batch being gathered (0: none yet), read once
   // for all its events, which left the global queue together.
   int64_t m_batchQueueTime = 0;

   void startWorkers(int poolSize);
   void stopWorkers();
   void dispatch(Event *event);
   void handOver();
   EventProcessingWorker *chooseWorker() const;
   void bind(EventQueueBinding *binding, EventProcessingWorker *worker);
   void unbind(EventProcessingWorker *worker);
   void cleanup(time_t eventTime);
};

void EventDispatcher::startWorkers(int poolSize)
{
   LockGuard lock(s_workersLock);
   for (int i = 1; i <= poolSize; i++)
   {
      auto worker = std::make_unique<EventProcessingWorker>();
      worker->number = i;
      worker->thread = ThreadCreateEx(EventWorker, worker.get());
      m_workers.push_back(worker.get());
      s_workers.push_back(std::move(worker));
   }
}

// Events still in the worker queues go with them.
void EventDispatcher::stopWorkers()
{
   for (EventProcessingWorker *worker : m_workers)
      worker->queue.putStopMarker();
   for (EventProcessingWorker *worker : m_workers)
      ThreadJoin(worker->thread);
   LockGuard lock(s_workersLock);
   s_workers.clear();
   s_eventsInWorkerQueues = 0;
}

static int WorkerScore(const EventProcessingWorker &worker)
{
   int bindings = worker.bindings;
   int averageWaitMs = static_cast<int>(worker.averageWaitTime / WAIT_TIME_ONE);
   int waitPenalty = (averageWaitMs != 0) ? averageWaitMs / 100 : -2;
   int queueSize = static_cast<int>(worker.waiting());
   int queuePenalty = (queueSize != 0) ? queueSize / 10 : -3;
   return ((bindings == 0) ? 100 : 0) - waitPenalty - queuePenalty - bindings / 10 - 2;
}

EventProcessingWorker *EventDispatcher::chooseWorker() const
{
   EventProcessingWorker *best = m_workers[0];
   int bestScore = WorkerScore(*best);
   for (size_t i = 1; i < m_workers.size(); i++)
   {
      int score = WorkerScore(*m_workers[i]);
      if (score > bestScore)
      {
         best = m_workers[i];
         bestScore = score;
      }
   }
   return best;
}

// Only a binding with no event pending or staged moves.
void EventDispatcher::bind(EventQueueBinding *binding, EventProcessingWorker *worker)
{
   binding->worker = worker;
   worker->bindings++;
}

void EventDispatcher::unbind(EventProcessingWorker *worker)
{
   if (--worker->bindings == 0)
      worker->averageWaitTime = 0;
}

void EventDispatcher::dispatch(Event *event)
{
   char key[MAX_SELECTOR_BYTES];
   size_t length = m_selector.expand(*event, key, MAX_SELECTOR_BYTES);

   EventQueueBinding *binding;
   auto it = m_bindings.find(std::string_view(key, length));
   if (it == m_bindings.end())
   {
      binding = m_pool.acquire();
      memcpy(binding->selector, key, length);
      binding->length = length;
      binding->staged = 0;
      binding->pending = 0;
      bind(binding, chooseWorker());
      m_bindings.emplace(binding->key(), binding);
   }
   else
   {
      binding = it->second;
      if ((binding->staged == 0) && (binding->pending == 0) && (binding->worker->waiting() != 0))
      {
         unbind(binding->worker);
         bind(binding, chooseWorker());
      }
   }
   if (binding->staged++ == 0)
      m_staging.push_back(binding);
   if (m_batchQueueTime == 0)
      m_batchQueueTime = GetCurrentTimeMs();
   event->setQueueing(m_batchQueueTime, binding);
   binding->worker->staged.push_back(event);
}

// Counted before they are queued, so neither count drops below zero.
void EventDispatcher::handOver()
{
   m_batchQueueTime = 0;
   for (EventQueueBinding *binding : m_staging)
   {
      binding->pending += binding->staged;
      binding->staged = 0;
   }
   m_staging.clear();
   for (EventProcessingWorker *worker : m_workers)
   {
      if (worker->staged.empty())
         continue;
      s_eventsInWorkerQueues += static_cast<int64_t>(worker->staged.size());
      worker->queue.putAll(worker->staged);
      worker->staged.clear();
   }
}

void EventDispatcher::cleanup(time_t eventTime)
{
   ovlog_debug_tag(DEBUG_TAG, 8, L"Running event queues binding cleanup");
   for (auto it = m_bindings.begin(); it != m_bindings.end();)
   {
      EventQueueBinding *binding = it->second;
      if ((binding->pending > 0) || (binding->staged > 0))
      {
         ++it;
         continue;
      }
      unbind(binding->worker);
      it = m_bindings.erase(it);
      m_pool.release(binding);
   }
   m_lastCleanup = eventTime;
}

void EventDispatcher::run()
{
   m_lastCleanup = time(nullptr);
   ConsumeEvents(
       g_eventQueue, DISPATCHER_WAIT_MS,
       [this](Event *event)
       {
          if (DropEventInStorm(event))
             return;
          time_t eventTime = event->getTimestamp();
          dispatch(event);
          if (eventTime - CLEANUP_INTERVAL > m_lastCleanup)
             cleanup(eventTime);
       },
       [this] { cleanup(time(nullptr)); }, [this](size_t) { handOver(); });
}

void ParallelEventProcessor()
{
   wchar_t selector[256];
   ConfigReadStr(L"Events.Processor.QueueSelector", selector, 256, L"%z");
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Parallel event processing enabled (queue selector \"%ls\")", selector);
   EventDispatcher dispatcher(selector, ConfiguredPoolSize());
   dispatcher.run();
}

uint32_t GetParallelQueuesSize()
{
   return static_cast<uint32_t>(std::max<int64_t>(s_eventsInWorkerQueues.load(std::memory_order_relaxed), 0));
}

std::vector<EventProcessingThreadStats> GetParallelWorkerStats()
{
   LockGuard lock(s_workersLock);
   std::vector<EventProcessingThreadStats> stats;
   for (const auto &worker : s_workers)
      stats.push_back({worker->processedEvents, static_cast<uint32_t>(worker->averageWaitTime / WAIT_TIME_ONE), worker->maxWaitTime,
                       static_cast<uint32_t>(worker->queue.size()), static_cast<uint32_t>(worker->bindings)});
   return stats;
}
