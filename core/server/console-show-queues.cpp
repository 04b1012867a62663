// SHOW QUEUES: the backlog of every internal queue and worker pool.
#include "console-show.h"

#include "ovcore-comm-queues.h"
#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-statistics.h"
#include "ovcore-events-statistics.h"
#include "ovcore-topology-discovery.h"

#include <ovthreadpool.h>

#include <algorithm>

// A queue whose subsystem does not run (size -1) is left out.
static void PrintQueue(ServerConsole *console, const wchar_t *name, int64_t size)
{
   if (size >= 0)
      console->printf(L"%-32ls : %u\n", name, static_cast<unsigned>(size));
}

// Requests waiting beyond the pool's threads; 0 for a pool that does not exist.
static void PrintPool(ServerConsole *console, const wchar_t *name, const wchar_t *poolName)
{
   ThreadPoolInfo info;
   int waiting = ThreadPoolGetInfo(poolName, &info) ? std::max(info.activeRequests - info.curThreads, 0) : 0;
   console->printf(L"%-32ls : %d\n", name, waiting);
}

void ShowQueues(const wchar_t *, ServerConsole *console)
{
   PrintPool(console, L"Data collector", L"DATACOLL");
   PrintQueue(console, L"DCI cache loader", GetDCICacheLoaderQueueSize());
   PrintQueue(console, L"Template updater", GetTemplateUpdateQueueSize());
   PrintQueue(console, L"Database writer", static_cast<int64_t>(GetDBWriterSQLQueueSize()));
   PrintQueue(console, L"Database writer (alarms)", GetAlarmDBWriterQueueSize());
   PrintQueue(console, L"Database writer (IData)", static_cast<int64_t>(GetIDataWriterQueueSize()));
   PrintQueue(console, L"Database writer (raw DCI values)", static_cast<int64_t>(GetRawDataWriterQueueSize()));
   PrintQueue(console, L"Event processor", GetEventProcessorQueueSize());
   PrintQueue(console, L"Event log writer", GetEventLogWriterQueueSize());
   PrintPool(console, L"Poller", L"POLLERS");
   PrintQueue(console, L"Node discovery poller", GetDiscoveryPollerQueueSize());
   PrintQueue(console, L"SNMP trap processor", GetSnmpTrapProcessorQueueSize());
   PrintQueue(console, L"SNMP trap writer", GetSnmpTrapWriterQueueSize());
   PrintQueue(console, L"Syslog processor", GetSyslogProcessorQueueSize());
   PrintQueue(console, L"Syslog writer", GetSyslogWriterQueueSize());
   PrintPool(console, L"Scheduler", L"SCHEDULER");
   PrintQueue(console, L"Windows event processor", GetWindowsEventProcessorQueueSize());
   PrintQueue(console, L"Windows event writer", GetWindowsEventWriterQueueSize());
   console->write(L"\n");
}
