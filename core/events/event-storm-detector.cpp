// The event storm detector: a storm declared after enough busy seconds in a row and ended by
// the first quiet one, each posting its event, on a thread of its own when enabled.
#include "event-storm-detector.h"
#include "event-log-writer.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-channel-status.h"
#include "ovcore-kernel-startup-completion.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>

// Turns the growth of the processed-event count into one rate a second and declares or ends a
// storm by it. The thread reads its settings, waits for server startup and then runs the loop
// until shutdown. The server flag holds the storm state between seconds, while the count of busy
// seconds lives in the loop itself. Time, count and posting come in through the surroundings, so
// the loop touches no clock of its own.
static const wchar_t DEBUG_TAG_EVENT_STORM[] = L"event.proc";

static void DeclareStorm(const EventStormSettings &settings, const EventStormSurroundings &surroundings, int64_t rate)
{
   SetServerFlag(AF_EVENT_STORM_DETECTED);
   ovlog_debug_tag(DEBUG_TAG_EVENT_STORM, 2, L"Event storm detected: threshold=%lld eventsPerSecond=%lld",
                   static_cast<long long>(settings.eventsPerSecond), static_cast<long long>(rate));
   surroundings.post(SYS_EVENT_STORM_DETECTED, rate, settings);
}

static void EndStorm(const EventStormSettings &settings, const EventStormSurroundings &surroundings, int64_t rate)
{
   // Cleared ahead of the post, so the event processor has stopped dropping events when the notice
   // of the end arrives.
   ClearServerFlag(AF_EVENT_STORM_DETECTED);
   ovlog_debug_tag(DEBUG_TAG_EVENT_STORM, 2, L"Event storm condition cleared");
   surroundings.post(SYS_EVENT_STORM_ENDED, rate, settings);
}

// A quiet second starts the count of busy seconds again, so busy seconds
// scattered over hours never add up to a storm.
void RunEventStormDetector(const EventStormSettings &settings, const EventStormSurroundings &surroundings)
{
   // Read before the first wait, so events processed before the detector started do not count in
   // the first rate.
   uint64_t previous = surroundings.processedEvents();
   int64_t busySeconds = 0;
   while (surroundings.waitOneSecond())
   {
      uint64_t current = surroundings.processedEvents();
      auto rate = static_cast<int64_t>(current - previous);
      previous = current;
      // With a threshold of 100 and a duration of 15, fifteen seconds in a row at 100 or more
      // declare a storm; a second at 99 after fourteen busy ones puts the count back to 0.
      if (rate < settings.eventsPerSecond)
      {
         busySeconds = 0;
         if (IsServerFlagSet(AF_EVENT_STORM_DETECTED))
            EndStorm(settings, surroundings, rate);
      }
      else if (!IsServerFlagSet(AF_EVENT_STORM_DETECTED) && ++busySeconds >= settings.duration)
      {
         DeclareStorm(settings, surroundings, rate);
      }
   }
}

static void PostEventStormEvent(uint32_t code, int64_t rate, const EventStormSettings &settings)
{
   EventBuilder(code, GetSystemEventSourceId())
       .param(L"eps", String::format(L"%lld", static_cast<long long>(rate)))
       .param(L"duration", String::format(L"%lld", static_cast<long long>(settings.duration)))
       .param(L"threshold", String::format(L"%lld", static_cast<long long>(settings.eventsPerSecond)))
       .post();
}

static void EventStormDetectorThread()
{
   ThreadSetName("EvtStormDetect");
   if (!ConfigReadBoolean(L"EventStorm.EnableDetection", false))
   {
      ovlog_debug_tag(DEBUG_TAG_EVENT_STORM, 1, L"Event storm detector thread stopped because event storm detection is off");
      return;
   }
   // Read once, so a changed setting has no effect on a running detector.
   EventStormSettings settings{ConfigReadInt(L"EventStorm.EventsPerSecond", 100), ConfigReadInt(L"EventStorm.Duration", 15)};
   WaitForServerStartupCompletion();
   RunEventStormDetector(
       settings, EventStormSurroundings{[] { return !SleepAndCheckForShutdownEx(1000); }, GetTotalEventsProcessed, PostEventStormEvent});
   ovlog_debug_tag(DEBUG_TAG_EVENT_STORM, 1, L"Event storm detector thread stopped");
}

THREAD StartEventStormDetector()
{
   // With detection off the thread is still made, and returns at once.
   return ThreadCreateEx(EventStormDetectorThread);
}
