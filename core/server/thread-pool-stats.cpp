// Thread pool statistics for the console and for internal metrics.
#include "ovcore-server-stats.h"

#include "ovcore-datacoll-error.h"

#include <ovagent.h>
#include <ovsrvconsole.h>
#include <ovthreadpool.h>

#include <cwchar>

// Looks a pool up by name, fetches its figures as one ThreadPoolInfo and turns them into text,
// either a full console report or a single metric value. For a metric, GetThreadPoolStat reads the
// pool name and an optional per-thread flag from the metric's arguments, then lets
// FormatThreadPoolStat pick the field by the statistic it was given. Nothing is kept between
// calls. This size, which includes the terminating zero, limits both arguments.
static constexpr size_t POOL_ARGUMENT_SIZE = 64;

// Output goes only to the console and there is no return value, so a caller cannot tell an unknown
// pool from a known one.
void ShowThreadPool(ServerConsole *console, const wchar_t *poolName)
{
   ThreadPoolInfo info;
   if (!ThreadPoolGetInfo(poolName, &info))
   {
      console->printf(L"Cannot get information for thread pool \x1b[1m%ls\x1b[0m\n", poolName);
      return;
   }
   // The arguments must keep the order and types of the format, which is why the 64-bit counters
   // are cast to match %llu. The escape sequences around the name switch bold type on and off.
   console->printf(L"\x1b[1m%ls\x1b[0m\n"
                   L"   Threads.............. %d (%d/%d)\n"
                   L"   Load average......... %0.2f %0.2f %0.2f\n"
                   L"   Current load......... %d%%\n"
                   L"   Usage................ %d%%\n"
                   L"   Active requests...... %d\n"
                   L"   Scheduled requests... %d\n"
                   L"   Total requests....... %llu\n"
                   L"   Thread starts........ %llu\n"
                   L"   Thread stops......... %llu\n"
                   L"   Wait time EMA........ %u ms\n"
                   L"   Wait time SMA........ %u ms\n"
                   L"   Wait time SD......... %u ms\n"
                   L"   Queue size EMA....... %u\n"
                   L"   Queue size SMA....... %u\n"
                   L"   Queue size SD........ %u\n\n",
                   info.name.cstr(), info.curThreads, info.minThreads, info.maxThreads, info.loadAvg[0], info.loadAvg[1], info.loadAvg[2],
                   info.load, info.usage, info.activeRequests, info.scheduledRequests, static_cast<unsigned long long>(info.totalRequests),
                   static_cast<unsigned long long>(info.threadStarts), static_cast<unsigned long long>(info.threadStops), info.waitTimeEMA,
                   info.waitTimeSMA, info.waitTimeSD, info.queueSizeEMA, info.queueSizeSMA, info.queueSizeSD);
}

// A second argument that reads as a number other than 0 (base 10) asks for
// the load average per thread the pool may have.
static bool IsPerThreadLoadRequested(const wchar_t *metric, bool *perThread)
{
   wchar_t flag[POOL_ARGUMENT_SIZE];
   // A metric without a second argument must still succeed here with empty text, which wcstol
   // reads as 0, so the plain load average is reported.
   if (!AgentGetMetricArgW(metric, 2, flag, POOL_ARGUMENT_SIZE))
      return false;
   *perThread = wcstol(flag, nullptr, 10) != 0;
   // Tells that the metric could be read; the answer itself is in perThread, which is not set when
   // the result is false.
   return true;
}

// The result is true in every case, so the switch below can return it directly.
static bool FormatLoadAverage(double loadAverage, const ThreadPoolInfo &info, bool perThread, wchar_t *value, size_t size)
{
   // Divides by the most threads the pool may have, not by the current number, so the value does
   // not shift when the pool grows or shrinks. A load of 2.0 with a maximum of 4 gives 0.50.
   if (perThread)
      loadAverage /= info.maxThreads;
   swprintf(value, size, L"%1.*f", 2, loadAverage);
   return true;
}

// Writes the chosen figure as text. An unknown statistic leaves value untouched.
static bool FormatThreadPoolStat(ThreadPoolStat statistic, const ThreadPoolInfo &info, bool perThread, wchar_t *value, size_t size)
{
   switch (statistic)
   {
   case ThreadPoolStat::CURRENT_SIZE:
      swprintf(value, size, L"%d", info.curThreads);
      return true;
   case ThreadPoolStat::MIN_SIZE:
      swprintf(value, size, L"%d", info.minThreads);
      return true;
   case ThreadPoolStat::MAX_SIZE:
      swprintf(value, size, L"%d", info.maxThreads);
      return true;
   case ThreadPoolStat::ACTIVE_REQUESTS:
      swprintf(value, size, L"%d", info.activeRequests);
      return true;
   case ThreadPoolStat::SCHEDULED_REQUESTS:
      swprintf(value, size, L"%d", info.scheduledRequests);
      return true;
   case ThreadPoolStat::LOAD:
      swprintf(value, size, L"%d", info.load);
      return true;
   case ThreadPoolStat::USAGE:
      swprintf(value, size, L"%d", info.usage);
      return true;
   case ThreadPoolStat::LOADAVG_1:
      // loadAvg holds the 1, 5 and 15 minute averages in this order. They are the only statistics
      // that perThread affects.
      return FormatLoadAverage(info.loadAvg[0], info, perThread, value, size);
   case ThreadPoolStat::LOADAVG_5:
      return FormatLoadAverage(info.loadAvg[1], info, perThread, value, size);
   case ThreadPoolStat::LOADAVG_15:
      return FormatLoadAverage(info.loadAvg[2], info, perThread, value, size);
   case ThreadPoolStat::AVERAGE_WAIT_TIME:
      // The moving average that the console shows as "Wait time EMA", in milliseconds.
      swprintf(value, size, L"%u", info.waitTimeEMA);
      return true;
   }
   // Reached only by a number that matches no case, such as a cast integer.
   return false;
}

// Every failure gives the same code, whether the arguments cannot be read, the pool is unknown or
// the statistic is. None of these paths writes to value here, so callers must check the result
// before using the text.
int GetThreadPoolStat(ThreadPoolStat statistic, const wchar_t *metric, wchar_t *value, size_t size)
{
   wchar_t poolName[POOL_ARGUMENT_SIZE];
   // Needs no initial value: it is read only after IsPerThreadLoadRequested has returned true, and
   // by then it has been set.
   bool perThread;
   if (!AgentGetMetricArgW(metric, 1, poolName, POOL_ARGUMENT_SIZE) || !IsPerThreadLoadRequested(metric, &perThread))
      return DCE_NOT_SUPPORTED;

   ThreadPoolInfo info;
   if (!ThreadPoolGetInfo(poolName, &info))
      return DCE_NOT_SUPPORTED;
   return FormatThreadPoolStat(statistic, info, perThread, value, size) ? DCE_SUCCESS : DCE_NOT_SUPPORTED;
}
