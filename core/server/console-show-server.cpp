// SHOW views of the server process itself: flags, heap, version, modules,
// drivers, database pool and counters, memory, statistics, thread pools,
// background tasks and the watchdog.
#include "console-show.h"

#include "ovcore-datacoll-statistics.h"
#include "ovcore-events-statistics.h"
#include "ovcore-kernel-gauge.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-server-stats.h"
#include "ovcore-server.h"
#include "ovcore-kernel-watchdog.h"

#include <ovbgtask.h>
#include <ovdb.h>
#include <ovheap.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthreadpool.h>
#include <ovversion.h>

static constexpr double MEGABYTE = 1048576.0;

struct FlagName
{
   const wchar_t *name;
   uint64_t flag;
};

#define FLAG_NAME(f)                                                                                                                       \
   {                                                                                                                                       \
      L## #f, f                                                                                                                            \
   }

// The console's fixed order, which is not bit order: each flag stands
// beside its siblings.
static const FlagName s_flagNames[] = {
    FLAG_NAME(AF_DAEMON),
    FLAG_NAME(AF_USE_SYSLOG),
    FLAG_NAME(AF_PASSIVE_NETWORK_DISCOVERY),
    FLAG_NAME(AF_ACTIVE_NETWORK_DISCOVERY),
    FLAG_NAME(AF_ENABLE_8021X_STATUS_POLL),
    FLAG_NAME(AF_DELETE_EMPTY_SUBNETS),
    FLAG_NAME(AF_ENABLE_SNMP_TRAPD),
    FLAG_NAME(AF_ENABLE_ZONING),
    FLAG_NAME(AF_SYNC_NODE_NAMES_WITH_DNS),
    FLAG_NAME(AF_SYNC_NODE_NAMES_WITH_SNMP_SYSNAME),
    FLAG_NAME(AF_CHECK_TRUSTED_OBJECTS),
    FLAG_NAME(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS),
    FLAG_NAME(AF_USE_FQDN_FOR_NODE_NAMES),
    FLAG_NAME(AF_APPLY_TO_DISABLED_DCI_FROM_TEMPLATE),
    FLAG_NAME(AF_DEBUG_CONSOLE_DISABLED),
    FLAG_NAME(AF_AUTOBIND_ON_CONF_POLL),
    FLAG_NAME(AF_WRITE_FULL_DUMP),
    FLAG_NAME(AF_RESOLVE_NODE_NAMES),
    FLAG_NAME(AF_CATCH_EXCEPTIONS),
    FLAG_NAME(AF_HELPDESK_LINK_ACTIVE),
    FLAG_NAME(AF_DB_LOCKED),
    FLAG_NAME(AF_DB_CONNECTION_LOST),
    FLAG_NAME(AF_NO_NETWORK_CONNECTIVITY),
    FLAG_NAME(AF_EVENT_STORM_DETECTED),
    FLAG_NAME(AF_SNMP_TRAP_DISCOVERY),
    FLAG_NAME(AF_TRAPS_FROM_UNMANAGED_NODES),
    FLAG_NAME(AF_PERFDATA_STORAGE_DRIVER_LOADED),
    FLAG_NAME(AF_BACKGROUND_LOG_WRITER),
    FLAG_NAME(AF_CASE_INSENSITIVE_LOGINS),
    FLAG_NAME(AF_TRAP_SOURCES_IN_ALL_ZONES),
    FLAG_NAME(AF_SYSLOG_DISCOVERY),
    FLAG_NAME(AF_CACHE_DB_ON_STARTUP),
    FLAG_NAME(AF_ENABLE_OVSL_FILE_IO_FUNCTIONS),
    FLAG_NAME(AF_DB_SUPPORTS_MERGE),
    FLAG_NAME(AF_SINGLE_TABLE_PERF_DATA),
    FLAG_NAME(AF_MERGE_DUPLICATE_NODES),
    FLAG_NAME(AF_SYSTEMD_DAEMON),
    FLAG_NAME(AF_USE_SYSTEMD_JOURNAL),
    FLAG_NAME(AF_COLLECT_ICMP_STATISTICS),
    FLAG_NAME(AF_LOG_IN_JSON_FORMAT),
    FLAG_NAME(AF_LOG_TO_STDOUT),
    FLAG_NAME(AF_DBWRITER_HK_INTERLOCK),
    FLAG_NAME(AF_LOG_ALL_SNMP_TRAPS),
    FLAG_NAME(AF_ALLOW_TRAP_VARBIND_CONVERSION),
    FLAG_NAME(AF_DISABLE_AGENT_PROBE),
    FLAG_NAME(AF_DISABLE_ETHERNETIP_PROBE),
    FLAG_NAME(AF_DISABLE_SNMP_V1_PROBE),
    FLAG_NAME(AF_DISABLE_SNMP_V2_PROBE),
    FLAG_NAME(AF_DISABLE_SNMP_V3_PROBE),
    FLAG_NAME(AF_DISABLE_SSH_PROBE),
    FLAG_NAME(AF_ENABLE_UNMATCHED_TRAP_EVENT),
    FLAG_NAME(AF_DEVICE_BACKUP_API_ENABLED),
    FLAG_NAME(AF_DC_SCHEDULER_REQUIRES_CONNECTIVITY),
    FLAG_NAME(AF_RESTRICT_SCRIPT_WRITES),
    FLAG_NAME(AF_ENABLE_LOCAL_ADMIN_INTERFACE),
    FLAG_NAME(AF_SERVER_INITIALIZED),
    FLAG_NAME(AF_SHUTDOWN),
};

void ShowFlags(const wchar_t *, ServerConsole *console)
{
   uint64_t flags = __atomic_load_n(&g_flags, __ATOMIC_SEQ_CST);
   console->printf(L"Flags: 0x%016llX\n", static_cast<unsigned long long>(flags));
   for (const FlagName &f : s_flagNames)
      console->printf(L"  %-38ls = %d\n", f.name, (flags & f.flag) != 0 ? 1 : 0);
   console->write(L"\n");
}

static void ShowHeapDetails(ServerConsole *console)
{
   wchar_t *info = GetHeapInfo();
   if (info == nullptr)
   {
      console->write(L"Error reading heap information\n");
      return;
   }
   console->write(info);
   console->write(L"\n");
   MemFree(info);
}

static void ShowHeapSummary(ServerConsole *console)
{
   int64_t allocated = GetAllocatedHeapMemory();
   int64_t active = GetActiveHeapMemory();
   int64_t mapped = GetMappedHeapMemory();
   if (allocated == -1 || active == -1 || mapped == -1)
   {
      console->write(L"Heap summary information unavailable\n");
      return;
   }
   console->printf(L"Allocated ... : %0.1f MB\nActive ...... : %0.1f MB\nMapped ...... : %0.1f MB\n", allocated / MEGABYTE,
                   active / MEGABYTE, mapped / MEGABYTE);
}

void ShowHeap(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t mode[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, mode);
   if (IsCommand(L"DETAILS", mode, 1))
      ShowHeapDetails(console);
   else if (IsCommand(L"SUMMARY", mode, 1))
      ShowHeapSummary(console);
   else
      console->write(L"Invalid subcommand\n");
}

void ShowVersion(const wchar_t *, ServerConsole *console)
{
   console->printf(L"Orvane Server Version %ls Build %ls\n", ORVANE_VERSION_STRING, ORVANE_BUILD_TAG);
   console->write(GetServerBuildInfo().cstr());
}

// Once shutdown has begun modules may be unloading their data, so only the
// count is shown.
void ShowModules(const wchar_t *, ServerConsole *console)
{
   console->write(L"Loaded server modules:\n");
   if (!IsServerFlagSet(AF_SHUTDOWN))
   {
      for (const OVMODULE &module : g_moduleList)
      {
         if (module.metadata != nullptr)
            console->printf(L"   %-24ls %-12s %s\n", module.name, module.metadata->moduleVersion, module.metadata->vendor);
         else
            console->printf(L"   %-24ls (module metadata unavailable)\n", module.name);
      }
   }
   console->printf(L"%d modules loaded\n", static_cast<int>(g_moduleList.size()));
}

void ShowDeviceDrivers(const wchar_t *, ServerConsole *console)
{
   PrintNetworkDeviceDrivers(console);
}

void ShowDatabasePool(const wchar_t *, ServerConsole *console)
{
   std::vector<DBConnectionPoolInfo> connections = DBConnectionPoolGetConnectionList();
   for (const DBConnectionPoolInfo &c : connections)
   {
      wchar_t acquired[TIMESTAMP_TEXT_SIZE];
      console->printf(L"%p %ls %s:%d\n", static_cast<void *>(c.handle), FormatTimestamp(c.acquireTime, acquired), c.sourceFile,
                      c.sourceLine);
   }
   console->printf(L"%d database connections in use\n\n", static_cast<int>(connections.size()));
}

void ShowDatabaseStats(const wchar_t *, ServerConsole *console)
{
   LIBOVDB_PERF_COUNTERS counters;
   DBGetPerfCounters(&counters);
   console->printf(L"SQL query counters:\n   Total .......... %lld\n   SELECT ......... %lld\n   Non-SELECT ..... %lld\n"
                   L"   Long running ... %lld\n   Failed ......... %lld\n",
                   static_cast<long long>(counters.totalQueries), static_cast<long long>(counters.selectQueries),
                   static_cast<long long>(counters.nonSelectQueries), static_cast<long long>(counters.longRunningQueries),
                   static_cast<long long>(counters.failedQueries));
   DBWriterRequestCounters writer = GetDBWriterRequestCounters();
   console->printf(L"Background writer requests:\n   DCI data ....... %lld\n   DCI raw data ... %lld\n   Others ......... %lld\n",
                   static_cast<long long>(writer.idata), static_cast<long long>(writer.rawData), static_cast<long long>(writer.other));
}

void ShowMemoryUsage(const wchar_t *, ServerConsole *console)
{
   console->printf(L"Alarms ...................: %.02f MB\n", GetAlarmMemoryUsage() / MEGABYTE);
   console->printf(L"Data collection cache ....: %.02f MB\n", GetDCICacheMemoryUsage() / MEGABYTE);
   console->printf(L"Raw DCI data write cache .: %.02f MB\n", GetRawDataWriterMemoryUsage() / MEGABYTE);
   console->write(L"\n");
}

void ShowManagementNode(const wchar_t *, ServerConsole *console)
{
   std::shared_ptr<NetObj> node = FindObjectById(g_dwMgmtNode, OBJECT_NODE);
   console->printf(L"[%u] %ls\n", g_dwMgmtNode, (node != nullptr) ? node->getName() : L"(invalid management node ID)");
}

// The classes held in memory in large numbers in this build.
void ShowSizes(const wchar_t *, ServerConsole *console)
{
   console->printf(L"NetObj .............: %d\n", static_cast<int>(sizeof(NetObj)));
   console->printf(L"Gauge64 ............: %d\n", static_cast<int>(sizeof(Gauge64)));
}

void ShowStats(const wchar_t *, ServerConsole *console)
{
   ShowServerStats(console);
}

void ShowThreads(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t pool[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, pool);
   if (pool[0] != 0)
   {
      ShowThreadPool(console, pool);
      return;
   }
   StringList pools = ThreadPoolGetAllPools();
   for (int i = 0; i < pools.size(); i++)
      ShowThreadPool(console, pools.get(i));
}

static const wchar_t *BackgroundTaskStateName(BackgroundTaskState state)
{
   switch (state)
   {
   case BackgroundTaskState::PENDING:
      return L"PENDING";
   case BackgroundTaskState::RUNNING:
      return L"RUNNING";
   case BackgroundTaskState::COMPLETED:
      return L"COMPLETED";
   case BackgroundTaskState::FAILED:
      return L"FAILED";
   }
   return L"UNKNOWN";
}

static void PrintBackgroundTask(ServerConsole *console, const BackgroundTask &task)
{
   BackgroundTaskState state = task.getState();
   int progress = (state == BackgroundTaskState::RUNNING) ? task.getProgress() : 100;
   auto id = static_cast<unsigned long long>(task.getId());
   if (state == BackgroundTaskState::FAILED)
      console->printf(L" %-10llu | %-9ls | %3d%%     | %ls (%ls)\n", id, BackgroundTaskStateName(state), progress,
                      task.getDescription().cstr(), task.getFailureReason().cstr());
   else
      console->printf(L" %-10llu | %-9ls | %3d%%     | %ls\n", id, BackgroundTaskStateName(state), progress, task.getDescription().cstr());
}

void ShowTasks(const wchar_t *, ServerConsole *console)
{
   std::vector<std::shared_ptr<BackgroundTask>> tasks = GetBackgroundTasks();
   if (tasks.empty())
   {
      console->write(L"No background tasks\n");
      return;
   }
   console->write(L" \x1b[1mID        \x1b[0m | \x1b[1mState    \x1b[0m | \x1b[1mProgress\x1b[0m | \x1b[1mDescription\x1b[0m\n"
                  L"------------+-----------+----------+---------------------------------------\n");
   for (const std::shared_ptr<BackgroundTask> &task : tasks)
      PrintBackgroundTask(console, *task);
}

void ShowWatchdog(const wchar_t *, ServerConsole *console)
{
   WatchdogPrintStatus(console);
   console->write(L"\n");
}
