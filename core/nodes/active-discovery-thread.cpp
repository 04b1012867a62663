// The thread "ActiveDiscovery", which scans the address list of type 1 at
// an interval or on a schedule while active discovery is on, the manual
// scan of ranges a client asks for, and the answer callback that feeds
// every answering address to discovery.
#include "active-discovery-scan.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-nodes-active-discovery.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-active-discovery.h"
#include "ovcore-topology-discovery.h"
#include "ovcore-topology-range-scan.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/time.h>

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
      ScanAddressRange(*ranges->get(i), ProcessActiveDiscoveryResponse, nullptr, nullptr);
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

void ProcessActiveDiscoveryResponse(const InetAddress &address, int32_t zoneUIN, const Node *proxy, uint32_t, const wchar_t *protocol,
                                    ServerConsole *console, void *)
{
   wchar_t text[64];
   address.toString(text);
   if (proxy != nullptr)
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 5, L"Active discovery - node %ls responded to %ls probe via proxy %ls [%u]", text,
                         protocol, proxy->getName(), proxy->getId());
   else
      ConsoleDebugPrintf(console, ACTIVE_DISCOVERY_TAG, 5, L"Active discovery - node %ls responded to %ls probe", text, protocol);
   CheckPotentialNode(address, zoneUIN, DA_SRC_ACTIVE_DISCOVERY, (proxy != nullptr) ? proxy->getId() : 0);
}

void RunManualActiveDiscovery(ObjectArray<InetAddressListElement> *ranges)
{
   std::unique_ptr<ObjectArray<InetAddressListElement>> owned(ranges);
   for (int i = 0; (i < owned->size()) && !IsShutdownInProgress(); i++)
      ScanAddressRange(*owned->get(i), ProcessActiveDiscoveryResponse, nullptr, nullptr);
}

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
