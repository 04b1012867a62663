// The life cycle of event processing: the templates and the policy at
// activation; the log writer, the storm detector and the processing thread
// (one thread, or the dispatcher of the parallel workers) at start; the
// stop marker, the joins and the policy's end at shutdown.
#include "event-log-writer.h"
#include "event-processing.h"
#include "ovcore-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-policy.h"
#include "ovcore-events.h"
#include "ovcore-ha.h"

#include <ovlog.h>

#include <vector>

#define DEBUG_TAG L"event.proc"

// The single processing thread takes what is queued in batches of up to
// MAX_BATCH events; before it waits it lets the queue fill for GATHER_MS,
// unwoken by the posting threads, so a stream of events costs it a
// wake-up a batch rather than one an event.
static const size_t MAX_BATCH = 256;
static const uint32_t GATHER_MS = 1;

static EventProcessingPolicy *s_policy = nullptr;
static THREAD s_logWriterThread = INVALID_THREAD_HANDLE;
static THREAD s_stormDetectorThread = INVALID_THREAD_HANDLE;

bool InitEventSubsystem()
{
   if (!LoadEventTemplates())
      return false;
   s_policy = new EventProcessingPolicy();
   if (!s_policy->loadFromDatabase())
   {
      ovlog_write_tag(OVLOG_ERROR, L"event.db", L"Error loading event processing policy from database");
      delete s_policy;
      s_policy = nullptr;
      return false;
   }
   return true;
}

void ShutdownEventSubsystem()
{
   delete s_policy;
   s_policy = nullptr;
}

EventProcessingPolicy *GetEventProcessingPolicy()
{
   return s_policy;
}

// The writer queue gets its marker behind the last processed event, so every
// event handed to it is written before it stops.
static void StopAuxiliaryThreads()
{
   StopEventLogWriter();
   ThreadJoin(s_stormDetectorThread);
   ThreadJoin(s_logWriterThread);
   s_stormDetectorThread = INVALID_THREAD_HANDLE;
   s_logWriterThread = INVALID_THREAD_HANDLE;
   ovlog_debug_tag(DEBUG_TAG, 1, L"Event processing thread stopped");
}

// Processes the batch in order; false when the node is fenced, the rest of
// the batch then deleted unprocessed.
static bool ProcessBatch(const std::vector<Event *> &batch)
{
   for (size_t i = 0; i < batch.size(); i++)
   {
      if (HACheckFence())
      {
         for (size_t j = i; j < batch.size(); j++)
            delete batch[j];
         return false;
      }
      if (!DropEventInStorm(batch[i]))
         ProcessEvent(batch[i], 0);
   }
   return true;
}

static void SingleEventProcessor()
{
   ThreadSetName("EventProcessor");
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Parallel event processing disabled");
   std::vector<Event *> batch;
   bool running = true;
   while (running)
   {
      bool stopped = g_eventQueue.getAll(batch, MAX_BATCH, GATHER_MS, UINT32_MAX);
      running = ProcessBatch(batch) && !stopped;
      batch.clear();
   }
   StopAuxiliaryThreads();
}

static void DispatchingEventProcessor()
{
   ThreadSetName("EPMaster");
   ParallelEventProcessor();
   StopAuxiliaryThreads();
}

THREAD StartEventProcessor()
{
   ResetEventLogRateLimiter();
   s_logWriterThread = StartEventLogWriter();
   s_stormDetectorThread = StartEventStormDetector();
   if (ConfigReadInt(L"Events.Processor.PoolSize", 1) < 2)
      return ThreadCreateEx(SingleEventProcessor);
   return ThreadCreateEx(DispatchingEventProcessor);
}

void StopEventProcessor()
{
   g_eventQueue.putStopMarker();
}

void StartISCListener() {}
