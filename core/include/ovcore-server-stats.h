// The server's reports on itself: the summary of objects, collected items,
// alarms and uptime (JSON and console text), the statistics of its thread
// pools (console text and metric values), a load test for a thread pool and
// a dump of the running process.
//
// Thread-safety: any thread. Counts are taken without a common lock, so each
// is consistent for itself only.
#pragma once

#include <ovstring.h>

#include <cstddef>
#include <cstdint>

class ServerConsole;
struct json_t;

// A new JSON object (the caller's): total_object_count, node_object_count,
// interface_object_count, access_point_object_count, sensor_object_count,
// metric_count, alarm_count and uptime, in this order.
json_t *GetServerStats();
void ShowServerStats(ServerConsole *console);
// "%u days, %2u:%02u:%02u".
String FormatServerUptime(int64_t seconds);

// Items owned by all data collection targets together.
int GetTotalDataCollectionItemCount();
// Estimated bytes of the cached values of all data collection targets.
uint64_t GetDCICacheMemoryUsage();

// Every statistic of the named pool, or a note that there is no such pool.
void ShowThreadPool(ServerConsole *console, const wchar_t *poolName);

enum class ThreadPoolStat : int
{
   CURRENT_SIZE = 0,
   MIN_SIZE = 1,
   MAX_SIZE = 2,
   ACTIVE_REQUESTS = 3,
   SCHEDULED_REQUESTS = 4,
   LOAD = 5,
   USAGE = 6,
   LOADAVG_1 = 7,
   LOADAVG_5 = 8,
   LOADAVG_15 = 9,
   AVERAGE_WAIT_TIME = 10
};

// The statistic of the pool named by the metric's first argument, as text in
// value (size in characters). A load average is divided by the pool's
// maximum thread count when the second argument is a number other than 0.
// Returns 0, or 2 when the arguments cannot be read or there is no such pool.
int GetThreadPoolStat(ThreadPoolStat statistic, const wchar_t *metric, wchar_t *value, size_t size);

// Queues count test tasks on the named pool; each sleeps up to half a second
// and logs its completion. Returns at once.
void RunThreadPoolLoadTest(const wchar_t *poolName, int count, ServerConsole *console);

// Writes a dump of this process into the dump folder through the server
// executable's dump option, waiting until it is done.
void DumpProcess(ServerConsole *console);
