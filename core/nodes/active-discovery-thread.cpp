// The thread "ActiveDiscovery", which scans the address list of type 1 at
// an interval or on a schedule while active discovery is on.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-nodes-active-discovery.h"
#include "ovcore-topology-active-discovery.h"
#include "ovcore-nodes-range-scan.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/time.h>

#define ACTIVE_DISCOVERY_TAG L"poll.discovery"

namespace
{
constexpr uint32_t FIRST_WAIT_MS = 60000;
constexpr size_t MAX_SCHEDULE_LENGTH = 256;

// Set by the poll manager when it stops, which it may do without a server
// shutdown (a fenced cluster node).
std::atomic<bool> s_stopRequested{false};

bool IsStopping()
{
   return s_stopRequested.load() || IsShutdownInProgress();
}

// Schedules are matched once a minute, at its start.
uint32_t MillisecondsToNextMinute()
{
   struct timeval now;
   gettimeofday(&now, nullptr);
   uint32_t pastInMinute = static_cast<uint32_t>(now.tv_sec % 60) * 1000;
   return 60000 - pastInMinute;
}

uint32_t IntervalMilliseconds(uint32_t seconds)
{
   return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(seconds) * 1000, INFINITE - 1));
}

// Whether a cycle is due now; when not, waitTime says how long to wait.
bool IsCycleDue(uint32_t *waitTime)
{
   if (ConfigReadULong(L"NetworkDiscovery.ActiveDiscovery.Interval", 7200) != 0)
      return true;
   wchar_t schedule[MAX_SCHEDULE_LENGTH];
   ConfigReadStr(L"NetworkDiscovery.ActiveDiscovery.Schedule", schedule, MAX_SCHEDULE_LENGTH, L"");
   if (schedule[0] == 0)
   {
      ovlog_debug_tag(ACTIVE_DISCOVERY_TAG, 4, L"Empty active discovery schedule");
      return false;
   }
   time_t now = time(nullptr);
   struct tm localTime;
   localtime_r(&now, &localTime);
   if (MatchSchedule(schedule, localTime))
      return true;
   *waitTime = MillisecondsToNextMinute();
   return false;
}

void RunCycle()
{
   ObjectArray<InetAddressListElement> *ranges = LoadServerAddressList(ADDRESS_LIST_DISCOVERY_TARGETS);
   if (!BeginActiveDiscoveryCycle(ranges))
      return;
   // The cycle's list stays alive until EndActiveDiscoveryCycle, so it is
   // read here without the state's mutex.
   for (int i = 0; (i < ranges->size()) && !IsStopping(); i++)
   {
      SetActiveDiscoveryRangeIndex(i);
      ScanAddressRange(*ranges->get(i), ProcessActiveDiscoveryResponse);
   }
   EndActiveDiscoveryCycle();
}

void ActiveDiscoveryThread()
{
   ThreadSetName("ActiveDiscovery");
   ovlog_debug_tag(ACTIVE_DISCOVERY_TAG, 2, L"Active discovery thread started");
   uint32_t waitTime = FIRST_WAIT_MS;
   while (true)
   {
      WaitForActiveDiscoveryWakeup(waitTime);
      if (IsStopping())
         break;
      waitTime = INFINITE;
      if (!IsServerFlagSet(AF_ACTIVE_NETWORK_DISCOVERY) || !IsCycleDue(&waitTime))
         continue;
      RunCycle();
      uint32_t interval = ConfigReadULong(L"NetworkDiscovery.ActiveDiscovery.Interval", 7200);
      waitTime = (interval != 0) ? IntervalMilliseconds(interval) : MillisecondsToNextMinute();
   }
   ovlog_debug_tag(ACTIVE_DISCOVERY_TAG, 2, L"Active discovery thread terminated");
}

void OnActiveDiscoveryTimingChange(const wchar_t *, const wchar_t *)
{
   WakeupActiveDiscoveryThread();
}
} // namespace

THREAD StartActiveDiscoveryThread()
{
   static std::once_flag handlersRegistered;
   std::call_once(handlersRegistered,
                  []
                  {
                     RegisterConfigChangeHandler(L"NetworkDiscovery.ActiveDiscovery.Interval", OnActiveDiscoveryTimingChange);
                     RegisterConfigChangeHandler(L"NetworkDiscovery.ActiveDiscovery.Schedule", OnActiveDiscoveryTimingChange);
                  });
   s_stopRequested = false;
   return ThreadCreateEx(ActiveDiscoveryThread);
}

void StopActiveDiscoveryThread(THREAD thread)
{
   s_stopRequested = true;
   WakeupActiveDiscoveryThread();
   if (thread != INVALID_THREAD_HANDLE)
      ThreadJoin(thread);
}
