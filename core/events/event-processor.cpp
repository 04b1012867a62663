// The life cycle of event processing: the templates and the policy at
// activation; the log writer, the storm detector, the periods of script
// error reporting and the processing thread (one thread, or the dispatcher
// of the parallel workers) at start; the stop marker, the joins and the
// policy's end at shutdown.
#include "event-log-writer.h"
#include "event-processing.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-policy.h"
#include "ovcore-events.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>

#define DEBUG_TAG L"event.proc"

static EventProcessingPolicy *s_policy = nullptr;
static THREAD s_logWriterThread = INVALID_THREAD_HANDLE;
static THREAD s_stormDetectorThread = INVALID_THREAD_HANDLE;

bool InitEventSubsystem()
{
   if (!LoadEventTemplates())
      return false;
   s_policy = new EventProcessingPolicy();
   if (!s_policy->loadFromDB())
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

static void SingleEventProcessor()
{
   ThreadSetName("EventProcessor");
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Parallel event processing disabled");
   ConsumeEvents(g_eventQueue, UINT32_MAX,
                 [](Event *event)
                 {
                    if (!DropEventInStorm(event))
                       ProcessEvent(event, 0);
                 });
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
   StartScriptErrorPeriods();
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
