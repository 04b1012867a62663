// How the processing threads read their queues: what is queued is taken
// in batches. An empty global queue is left to fill for a moment before
// the thread waits on it, so the posting threads do not wake it for every
// event of a stream; a worker spins a moment on its empty queue instead.
#include "event-processing.h"

#include "ovcore-kernel-ha.h"
#include "ovcore-events-event.h"

#include <ovcpurelax.h>

#include <chrono>
#include <cstdint>
#include <vector>

static const size_t MAX_BATCH = 256;
static const uint32_t PROCESSOR_GATHER_MS = 1;
// A worker's queue is filled a batch at a time by the dispatcher and holds
// little, so a worker that finds it empty does not let it fill: it spins
// for a moment, as the next hand-over is usually that near and a wake-up
// costs the dispatcher a system call and the worker tens of microseconds,
// and then waits to be woken.
static const uint32_t WORKER_GATHER_MS = 0;
static const auto WORKER_SPIN = std::chrono::microseconds(50);
static const int PAUSES_PER_CLOCK_READ = 32;
// Events come from other threads' caches; fetching a few ahead hides the
// wait for them behind the work on the current one. What every processing
// thread reads and changes first lies in the event's first bytes; fetching
// more lines than that stalls the thread on the fetches themselves.
static const size_t PREFETCH_AHEAD = 4;
static const size_t EVENT_CACHE_LINE = 64;
static const size_t HOT_EVENT_BYTES = 2 * EVENT_CACHE_LINE;

void PrefetchEvent(const Event *event)
{
   const char *start = reinterpret_cast<const char *>(event);
   const char *end = start + HOT_EVENT_BYTES;
   for (const char *line = start - reinterpret_cast<uintptr_t>(start) % EVENT_CACHE_LINE; line < end; line += EVENT_CACHE_LINE)
      __builtin_prefetch(line, 1);
}

// One loop for both kinds of queue: take(deliver, &taken) hands each event
// of a batch to deliver and answers whether it came to the stop marker.
// Once the node is fenced the rest of the batch is deleted unhandled.
template <typename TakeBatch>
static void ConsumeBatches(TakeBatch take, const std::function<void(Event *)> &handle, const std::function<void()> &idle,
                           const std::function<void(size_t)> &batchDone)
{
   bool fenced = false;
   auto deliver = [&](Event *event)
   {
      fenced = fenced || HACheckFence();
      if (fenced)
         delete event;
      else
         handle(event);
   };
   for (;;)
   {
      size_t taken = 0;
      bool stopped = take(deliver, &taken);
      if ((taken == 0) && !stopped)
      {
         idle();
         continue;
      }
      batchDone(taken);
      if (fenced || stopped)
         return;
   }
}

static void SpinWhileEmpty(const ObjectQueue<Event> &queue)
{
   auto until = std::chrono::steady_clock::now() + WORKER_SPIN;
   while (queue.isEmpty() && (std::chrono::steady_clock::now() < until))
      for (int i = 0; i < PAUSES_PER_CLOCK_READ; i++)
         CpuRelax();
}

void ConsumeEvents(ObjectQueue<Event> &queue, uint32_t idleTimeout, const std::function<void(Event *)> &handle,
                   const std::function<void()> &idle, const std::function<void(size_t)> &batchDone)
{
   std::vector<Event *> batch;
   ConsumeBatches(
       [&](auto &deliver, size_t *taken)
       {
          SpinWhileEmpty(queue);
          bool stopped = queue.getAll(batch, MAX_BATCH, WORKER_GATHER_MS, idleTimeout);
          for (size_t i = 0; i < batch.size(); i++)
          {
             if (i + PREFETCH_AHEAD < batch.size())
                PrefetchEvent(batch[i + PREFETCH_AHEAD]);
             deliver(batch[i]);
          }
          *taken = batch.size();
          batch.clear();
          return stopped;
       },
       handle, idle, batchDone);
}

// The global queue hands each event over as it leaves the list, and
// fetches the next one's lines itself.
void ConsumeEvents(EventQueue &queue, uint32_t idleTimeout, const std::function<void(Event *)> &handle, const std::function<void()> &idle,
                   const std::function<void(size_t)> &batchDone)
{
   ConsumeBatches(
       [&](auto &deliver, size_t *taken)
       {
          return queue.consume(MAX_BATCH, PROCESSOR_GATHER_MS, idleTimeout,
                               [&](Event *event)
                               {
                                  (*taken)++;
                                  deliver(event);
                               });
       },
       handle, idle, batchDone);
}
