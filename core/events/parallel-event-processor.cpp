// Parallel event processing: a dispatcher spreads the global queue over N
// workers and keeps the order of all events that share a selector value
// (the configured macro text expanded for each event). A selector value is
// bound to one worker; the binding moves to another worker only when none
// of its events is pending, so no two events of one value ever run at once
// or out of order.
//
// The dispatcher alone changes bindings and the bindings counts; each
// worker alone writes its counts and wait times. Readers of the statistics
// accept slightly stale figures.
//
// The dispatcher stages the events of one batch from the global queue per
// worker and hands each worker its share under one lock and with at most
// one wake-up; a staged event counts as waiting for its worker, so a
// binding stays while one of its events is staged. A binding's pending
// events are those after the worker's finished count, which the dispatcher
// reads once a batch: no line is shared per binding, and a count read late
// only keeps a binding where it is a little longer.
//
// The backlog waits in the global queue, not in the worker queues: an event
// handed to a worker pins its binding there, so with long worker queues
// every binding of a busy worker stays pinned and that worker stays the
// busiest. The dispatcher takes the next batch only while the workers hold
// less than a few batches each, so bindings come free and move to the
// emptier workers. A worker that drains far slower than that (one value's
// events held up by a slow action) is left out of the count until it
// catches up, so it does not hold the others back.
#include "event-processing.h"
#include "queue-bindings.h"
#include "queue-selector.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovthread.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#define DEBUG_TAG L"event.proc"

static const int MAX_POOL_SIZE = 128;
// Idle bindings are purged after this much event time, or when the queue
// stays empty for the dispatcher's wait.
static const time_t CLEANUP_INTERVAL = 30;
static const uint32_t DISPATCHER_WAIT_MS = 10000;
// The average wait time is fixed point with 11 fractional bits.
static const int64_t WAIT_TIME_ONE = 2048;
static const int64_t WAIT_TIME_KEPT = 2037;
// What the workers may hold (queued or in hand) before the dispatcher
// waits, per worker: a few of the dispatcher's batches, so that the
// workers never run dry while it takes the next, and few enough that most
// bindings have nothing pending when their next event comes. It waits
// until the workers hold half of it.
static const int64_t WORKER_ROOM = 1024;
// A wait for room this long means a worker drains far slower than the
// others: the most loaded one is left out of the count.
static const uint32_t ROOM_WAIT_MS = 5;

// What the dispatcher writes and what the worker writes lie on cache lines
// of their own, so neither side's counting stalls the other.
struct EventProcessingWorker
{
   ObjectQueue<Event> queue{4096, Ownership::True};
   THREAD thread = INVALID_THREAD_HANDLE;
   int number = 0;
   // The dispatcher's.
   alignas(64) std::vector<Event *> staged;
   std::atomic<int32_t> bindings{0};
   // Events handed over so far.
   uint64_t handed = 0;
   // The worker's figures as the dispatcher read them for the batch.
   uint64_t finishedSeen = 0;
   size_t queueSeen = 0;
   int64_t averageWaitSeen = 0;
   // Left out of the room count while it catches up.
   bool slow = false;
   // The worker's.
   alignas(64) std::atomic<uint64_t> processedEvents{0};
   std::atomic<int64_t> averageWaitTime{0};
   std::atomic<uint32_t> maxWaitTime{0};

   // The dispatcher's view: queued for the worker or staged for it.
   size_t waiting() const { return queueSeen + staged.size(); }
   int64_t load() const { return static_cast<int64_t>(handed - processedEvents.load(std::memory_order_acquire)); }
};

// The events the workers hold, queued or in hand: added at each hand-over,
// taken off as a worker finishes a batch. The dispatcher sleeps here while
// they hold too many; the worker that brings the count below its mark, or
// that finds its own queue empty, wakes it.
class WorkerLoad
{
 public:
   int64_t current() const { return m_events.load(); }
   void add(size_t count) { m_events += static_cast<int64_t>(count); }
   void clear() { m_events = 0; }

   // Sequentially consistent with waitBelow's mark: either the dispatcher
   // sees this count, or this sees its mark.
   void release(size_t count, bool runningDry)
   {
      int64_t left = m_events.fetch_sub(static_cast<int64_t>(count)) - static_cast<int64_t>(count);
      int64_t mark = m_wakeBelow.load();
      if ((mark == INT64_MIN) || ((left >= mark) && !runningDry))
         return;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_workerDry = m_workerDry || runningDry;
      }
      m_below.notify_one();
   }

   // True once the count is below mark or a worker ran dry, false after
   // timeoutMs.
   bool waitBelow(int64_t mark, uint32_t timeoutMs)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_wakeBelow.store(mark);
      bool woken = m_below.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_workerDry || (m_events.load() < mark); });
      m_wakeBelow.store(INT64_MIN);
      m_workerDry = false;
      return woken;
   }

 private:
   alignas(64) std::atomic<int64_t> m_events{0};
   alignas(64) std::atomic<int64_t> m_wakeBelow{INT64_MIN};
   std::mutex m_lock;
   std::condition_variable m_below;
   bool m_workerDry = false;
};

// Guards the worker array's life against the statistics readers.
static Mutex s_workersLock;
static std::vector<std::unique_ptr<EventProcessingWorker>> s_workers;
static WorkerLoad s_workerLoad;

static void AccountWaitTime(EventProcessingWorker *worker, int64_t wait)
{
   worker->averageWaitTime =
       (worker->averageWaitTime * WAIT_TIME_KEPT + (wait * WAIT_TIME_ONE) * (WAIT_TIME_ONE - WAIT_TIME_KEPT)) / WAIT_TIME_ONE;
   uint32_t waitMs = static_cast<uint32_t>(std::max<int64_t>(wait, 0));
   if (waitMs > worker->maxWaitTime)
      worker->maxWaitTime = waitMs;
}

// The finished count is the worker's alone and read by the dispatcher: it
// is counted once the event is done with, which frees its binding.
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
          ProcessEvent(event, worker->number);
          worker->processedEvents.store(worker->processedEvents.load(std::memory_order_relaxed) + 1, std::memory_order_release);
       },
       [] {}, [worker](size_t taken) { s_workerLoad.release(taken, worker->queue.isEmpty()); });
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

class EventDispatcher
{
 public:
   EventDispatcher(const wchar_t *selector, int poolSize)
       : m_selector(selector), m_roomHigh(WORKER_ROOM * poolSize), m_roomLow(m_roomHigh / 2)
   {
      startWorkers(poolSize);
   }
   ~EventDispatcher() { stopWorkers(); }

   void run();

 private:
   QueueSelector m_selector;
   std::vector<EventProcessingWorker *> m_workers;
   QueueBindings m_bindings;
   time_t m_lastCleanup = 0;
   // The queue time of the batch being gathered (0: none yet), read once
   // for all its events, which left the global queue together.
   int64_t m_batchQueueTime = 0;
   const int64_t m_roomHigh;
   const int64_t m_roomLow;

   void startWorkers(int poolSize);
   void stopWorkers();
   void readWorkers();
   void dispatch(Event *event);
   void handOver();
   void waitForRoom();
   int64_t slowWorkersLoad();
   void markSlowestWorker();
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
   s_workerLoad.clear();
}

// Once a batch: the lines the workers write are read once for all its
// events instead of once an event.
void EventDispatcher::readWorkers()
{
   for (EventProcessingWorker *worker : m_workers)
   {
      worker->finishedSeen = worker->processedEvents.load(std::memory_order_acquire);
      worker->queueSeen = worker->queue.size();
      worker->averageWaitSeen = worker->averageWaitTime.load(std::memory_order_relaxed);
   }
}

static int WorkerScore(const EventProcessingWorker &worker)
{
   int bindings = worker.bindings.load(std::memory_order_relaxed);
   int averageWaitMs = static_cast<int>(worker.averageWaitSeen / WAIT_TIME_ONE);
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

// None of its events pending or staged, as far as the dispatcher knows.
static bool IsIdle(const EventQueueBinding &binding)
{
   return binding.lastEvent <= binding.worker->finishedSeen;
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
   {
      worker->averageWaitTime = 0;
      worker->averageWaitSeen = 0;
   }
}

void EventDispatcher::dispatch(Event *event)
{
   if (m_batchQueueTime == 0)
   {
      m_batchQueueTime = GetCurrentTimeMs();
      readWorkers();
   }
   char key[MAX_SELECTOR_BYTES];
   size_t length = m_selector.expand(*event, key, MAX_SELECTOR_BYTES);
   uint32_t hash = QueueBindings::hashOf(key, length);

   EventQueueBinding *binding = m_bindings.find(key, length, hash);
   if (binding == nullptr)
   {
      binding = m_bindings.add(key, length, hash);
      bind(binding, chooseWorker());
   }
   else if (IsIdle(*binding) && (binding->worker->waiting() != 0))
   {
      unbind(binding->worker);
      bind(binding, chooseWorker());
   }
   EventProcessingWorker *worker = binding->worker;
   event->setQueueTime(m_batchQueueTime);
   worker->staged.push_back(event);
   binding->lastEvent = worker->handed + worker->staged.size();
}

// Counted before they are queued, so the count never drops below zero.
void EventDispatcher::handOver()
{
   m_batchQueueTime = 0;
   for (EventProcessingWorker *worker : m_workers)
   {
      if (worker->staged.empty())
         continue;
      worker->handed += worker->staged.size();
      s_workerLoad.add(worker->staged.size());
      worker->queue.putAll(worker->staged);
      worker->staged.clear();
   }
}

// A slow worker counts again once it holds less than an even share.
int64_t EventDispatcher::slowWorkersLoad()
{
   int64_t load = 0;
   for (EventProcessingWorker *worker : m_workers)
   {
      if (!worker->slow)
         continue;
      int64_t held = worker->load();
      if (held < WORKER_ROOM)
         worker->slow = false;
      else
         load += held;
   }
   return load;
}

void EventDispatcher::markSlowestWorker()
{
   EventProcessingWorker *slowest = nullptr;
   for (EventProcessingWorker *worker : m_workers)
      if (!worker->slow && (worker->load() > 0) && ((slowest == nullptr) || (worker->load() > slowest->load())))
         slowest = worker;
   if (slowest != nullptr)
      slowest->slow = true;
}

void EventDispatcher::waitForRoom()
{
   for (;;)
   {
      int64_t excluded = slowWorkersLoad();
      if (s_workerLoad.current() - excluded < m_roomHigh)
         return;
      if (s_workerLoad.waitBelow(m_roomLow + excluded, ROOM_WAIT_MS))
         return;
      markSlowestWorker();
   }
}

void EventDispatcher::cleanup(time_t eventTime)
{
   ovlog_debug_tag(DEBUG_TAG, 8, L"Running event queues binding cleanup");
   if (m_batchQueueTime == 0)
      readWorkers();
   m_bindings.removeIf(
       [this](EventQueueBinding *binding)
       {
          if (!IsIdle(*binding))
             return false;
          unbind(binding->worker);
          return true;
       });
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
       [this] { cleanup(time(nullptr)); },
       [this](size_t)
       {
          handOver();
          waitForRoom();
       });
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
   return static_cast<uint32_t>(std::max<int64_t>(s_workerLoad.current(), 0));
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
