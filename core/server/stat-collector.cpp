// The "StatCollector" thread: samples the server's queue gauges at each interval and logs the
// figures once a minute.
#include "ovcore-server-statcoll.h"
#include "stat-collector.h"

#include <ovlog.h>
#include <ovshutdown.h>

#define DEBUG_TAG L"statcoll"

// Every 12th pass (once a minute) also logs the figures.
static constexpr int OUTPUT_EVERY_PASSES = 12;

static void ServerStatCollector()
{
   ThreadSetName("StatCollector");
   RegisterServerQueueGauges();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Server statistic collector thread started");

   int pass = 0;
   while (!SleepAndCheckForShutdown(QUEUE_SAMPLING_INTERVAL))
   {
      pass++;
      SampleQueueGauges(pass % OUTPUT_EVERY_PASSES == 0);
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"Server statistic collector thread stopped");
}

THREAD StartStatCollector()
{
   return ThreadCreateEx(ServerStatCollector);
}
