// The registry of queue gauges and the set of gauges the server samples.
#include "stat-collector.h"

#include "ovcore-comm-queues.h"
#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-statistics.h"
#include "ovcore-events-statistics.h"
#include "ovcore-topology-discovery.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <vector>

// Holds the gauges in one vector behind one mutex. The collector thread fills it through
// RegisterServerQueueGauges and then calls SampleQueueGauges on each pass, while the queries walk
// the same vector under the same lock. Gauges pull their figures: an update calls the gauge's
// source function or looks at its thread pool, so the queues need not report anything. The vector
// owns the gauges, so a pointer to one must not be kept after the lock is released.
#define DEBUG_TAG L"statcoll"

static Mutex s_registryLock;
// A vector rather than a map, because its order is the order in which tables and name lists show
// the gauges.
static std::vector<std::unique_ptr<Gauge64>> s_gauges;

Mutex &QueueGaugeRegistryLock()
{
   return s_registryLock;
}

const std::vector<std::unique_ptr<Gauge64>> &QueueGauges()
{
   return s_gauges;
}

// Takes no lock itself, so that the caller's lock can also cover the use of the result.
Gauge64 *FindQueueGauge(const wchar_t *name)
{
   for (const std::unique_ptr<Gauge64> &gauge : s_gauges)
   {
      if (wcscmp(gauge->getName(), name) == 0)
         return gauge.get();
   }
   return nullptr;
}

void RegisterQueueGauge(std::unique_ptr<Gauge64> gauge)
{
   LockGuard guard(s_registryLock);
   auto existing = std::find_if(s_gauges.begin(), s_gauges.end(),
                                [&gauge](const std::unique_ptr<Gauge64> &g) { return wcscmp(g->getName(), gauge->getName()) == 0; });
   // A replacement takes over the old gauge's slot, so its place in the listings stays the same.
   // The old gauge is destroyed while the lock is held, when no query can be reading it.
   if (existing != s_gauges.end())
      *existing = std::move(gauge);
   else
      s_gauges.push_back(std::move(gauge));
}

static void RegisterFunctionGauge(const wchar_t *name, std::function<int64_t()> source)
{
   // At one sample every 5 seconds, the averaging period of 900 seconds spans 180 sampling
   // intervals.
   RegisterQueueGauge(std::make_unique<Gauge64>(name, QUEUE_SAMPLING_INTERVAL, QUEUE_AVERAGING_PERIOD, std::move(source)));
}

static void RegisterThreadPoolGauge(const wchar_t *name, const wchar_t *poolName)
{
   // The pool is looked up once, here. One created later gets no gauge unless the registration is
   // run again.
   ThreadPool *pool = ThreadPoolGetByName(poolName);
   if (pool == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 2, L"Thread pool %ls does not exist", poolName);
      return;
   }
   RegisterQueueGauge(std::make_unique<GaugeThreadPoolRequests>(name, pool, QUEUE_SAMPLING_INTERVAL, QUEUE_AVERAGING_PERIOD));
}

// A queue that does not exist holds nothing.
static int64_t QueueLength(int64_t size)
{
   // -1 becomes 0, while 7 stays 7.
   return std::max(size, INT64_C(0));
}

static int64_t TotalDatabaseWriterBacklog()
{
   // The four sizes are read one after another while the writers go on working, so the sum can
   // differ slightly from the four separate gauges of the same pass.
   return static_cast<int64_t>(GetIDataWriterQueueSize() + GetRawDataWriterQueueSize() + GetDBWriterSQLQueueSize() +
                               GetAlarmDBWriterQueueSize());
}

void RegisterServerQueueGauges()
{
   LockGuard guard(s_registryLock);
   // The first name is the one that queries use, the second is the pool's own; they need not
   // match.
   RegisterThreadPoolGauge(L"DataCollector", L"DATACOLL");
   RegisterFunctionGauge(L"DBWriter.Alarms", []() { return static_cast<int64_t>(GetAlarmDBWriterQueueSize()); });
   RegisterFunctionGauge(L"DBWriter.IData", []() { return static_cast<int64_t>(GetIDataWriterQueueSize()); });
   RegisterFunctionGauge(L"DBWriter.Other", []() { return static_cast<int64_t>(GetDBWriterSQLQueueSize()); });
   RegisterFunctionGauge(L"DBWriter.RawData", []() { return static_cast<int64_t>(GetRawDataWriterQueueSize()); });
   RegisterFunctionGauge(L"DBWriter.Total", TotalDatabaseWriterBacklog);
   RegisterFunctionGauge(L"EventLogWriter", []() { return static_cast<int64_t>(GetEventLogWriterQueueSize()); });
   RegisterFunctionGauge(L"EventProcessor", []() { return static_cast<int64_t>(GetEventProcessorQueueSize()); });
   RegisterFunctionGauge(L"NodeDiscoveryPoller", []() { return static_cast<int64_t>(GetDiscoveryPollerQueueSize()); });
   RegisterThreadPoolGauge(L"Poller", L"POLLERS");
   RegisterThreadPoolGauge(L"Scheduler", L"SCHEDULER");
   // From here on the sizes pass through QueueLength, so a negative one cannot pull down the
   // minimum or the average.
   RegisterFunctionGauge(L"SNMPTrapProcessor", []() { return QueueLength(GetSnmpTrapProcessorQueueSize()); });
   RegisterFunctionGauge(L"SNMPTrapWriter", []() { return QueueLength(GetSnmpTrapWriterQueueSize()); });
   RegisterFunctionGauge(L"SyslogProcessor", []() { return QueueLength(GetSyslogProcessorQueueSize()); });
   RegisterFunctionGauge(L"SyslogWriter", []() { return QueueLength(GetSyslogWriterQueueSize()); });
   RegisterFunctionGauge(L"TemplateUpdater", []() { return QueueLength(GetTemplateUpdateQueueSize()); });
   RegisterFunctionGauge(L"WindowsEventProcessor", []() { return QueueLength(GetWindowsEventProcessorQueueSize()); });
   RegisterFunctionGauge(L"WindowsEventWriter", []() { return QueueLength(GetWindowsEventWriterQueueSize()); });
}

void SampleQueueGauges(bool writeOutput)
{
   LockGuard guard(s_registryLock);
   for (const std::unique_ptr<Gauge64> &gauge : s_gauges)
   {
      // Source functions run under the registry lock, so a slow one holds up the statistics
      // queries too.
      gauge->update();
      if (writeOutput)
         ovlog_debug_tag(L"statcoll.output", 8, L"Queue name: %ls; Cur: %d; Min: %d; Max: %d; Avg: %f", gauge->getName(),
                         static_cast<int>(gauge->getCurrent()), static_cast<int>(gauge->getMin()), static_cast<int>(gauge->getMax()),
                         gauge->getAverage());
   }
}
