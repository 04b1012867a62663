// The day's station set: filled by the topology-poll hook, read by the
// internal metric, emptied at midnight, and the clock that decides days.
#include "stacount.h"

#include "station-store.h"

#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <unistd.h>

#define DEBUG_TAG L"stacount"

namespace
{
std::atomic<time_t (*)()> s_clock{nullptr};
} // namespace

std::recursive_mutex g_stationLock;
std::unordered_set<MacAddress> g_stations;

time_t StationCountNow()
{
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetStationCountClock(time_t (*clock)())
{
   s_clock.store(clock);
}

uint32_t MillisecondsToMidnight(time_t now)
{
   struct tm local;
   localtime_r(&now, &local);
   local.tm_hour = 0;
   local.tm_min = 0;
   local.tm_sec = 0;
   local.tm_mday++;
   local.tm_isdst = -1;
   time_t midnight = mktime(&local);
   return static_cast<uint32_t>((midnight > now) ? (midnight - now) * 1000 : 1000);
}

size_t StationCount()
{
   std::lock_guard<std::recursive_mutex> guard(g_stationLock);
   return g_stations.size();
}

void ResetStationSet()
{
   {
      std::lock_guard<std::recursive_mutex> guard(g_stationLock);
      g_stations.clear();
   }
   unlink(StationDataPath().c_str());
   ThreadPoolScheduleRelative(g_mainThreadPool, MillisecondsToMidnight(StationCountNow()), ResetStationSet);
}

static void SaveStationDataTask()
{
   SaveStationData();
   ThreadPoolScheduleRelative(g_mainThreadPool, 3600000, SaveStationDataTask);
}

void ScheduleStationTasks()
{
   ThreadPoolScheduleRelative(g_mainThreadPool, MillisecondsToMidnight(StationCountNow()), ResetStationSet);
   ThreadPoolScheduleRelative(g_mainThreadPool, 3600000, SaveStationDataTask);
}

void ProcessWirelessNode(Node *node, ClientSession *, uint32_t, PollerInfo *)
{
   uint64_t capabilities = node->getCapabilities();
   if (!(capabilities & (NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP)))
      return;
   ovlog_debug_tag(DEBUG_TAG, 5, L"Processing wireless %ls \"%ls\" [%u]", (capabilities & NC_IS_WIFI_CONTROLLER) ? L"controller" : L"access point",
                   node->getName(), node->getId());
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(node->getWirelessStations(0));
   if (stations == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Cannot get list of wireless stations from \"%ls\" [%u]", node->getName(), node->getId());
      return;
   }
   size_t count;
   {
      std::lock_guard<std::recursive_mutex> guard(g_stationLock);
      for (const WirelessStationInfo *station : *stations)
         g_stations.insert(MacAddress(station->macAddr, 6));
      count = g_stations.size();
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"%d unique clients after processing \"%ls\" [%u]", static_cast<int>(count), node->getName(), node->getId());
}

int GetStationCountMetric(DataCollectionTarget *, const wchar_t *metric, wchar_t *value, size_t size)
{
   if (wcscasecmp(metric, L"STACOUNT.UniqueClients") != 0)
      return 2;
   swprintf(value, size, L"%u", static_cast<unsigned>(StationCount()));
   return 0;
}
