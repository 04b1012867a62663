// The object syncer's run-time statistics: a gauge of each save pass's length, the start of the
// last pass, and their console display.
#include "ovcore-objects-console.h"
#include "ovcore-objects-syncer-stats.h"
#include "ovcore-kernel-gauge.h"

#include <ovmutex.h>
#include <ovsrvconsole.h>
#include <ovtext.h>

static Mutex s_syncerStatsLock;
static ManualGauge64 s_syncerRunTime(L"Syncer", 5, 900);
static int64_t s_lastRunStart = 0; // seconds since 1970

int64_t GetSyncerRunTime(SyncerRunTimeStatistic statistic)
{
   LockGuard guard(s_syncerStatsLock);
   switch (statistic)
   {
   case SyncerRunTimeStatistic::LAST:
      return s_syncerRunTime.getCurrent();
   case SyncerRunTimeStatistic::MINIMUM:
      return s_syncerRunTime.getMin();
   case SyncerRunTimeStatistic::MAXIMUM:
      return s_syncerRunTime.getMax();
   case SyncerRunTimeStatistic::AVERAGE:
      return s_syncerRunTime.getFixedPointAverage() / Gauge64::ONE;
   }
   return 0;
}

void RecordSyncerRun(int64_t startTimeMs, int64_t runTimeMs)
{
   LockGuard guard(s_syncerStatsLock);
   s_syncerRunTime.update(runTimeMs);
   s_lastRunStart = startTimeMs / 1000;
}

void ShowSyncerStatistics(ServerConsole *console)
{
   LockGuard guard(s_syncerStatsLock);
   wchar_t lastRun[TIMESTAMP_TEXT_SIZE];
   console->printf(L"Last run at .........: %ls\nLast run time .......: %d ms\nAverage run time ....: %d ms\nMax run time ........: %d ms\n"
                   L"Min run time ........: %d ms\n\n",
                   FormatTimestamp(s_lastRunStart, lastRun), static_cast<int>(s_syncerRunTime.getCurrent()),
                   static_cast<int>(s_syncerRunTime.getFixedPointAverage() / Gauge64::ONE), static_cast<int>(s_syncerRunTime.getMax()),
                   static_cast<int>(s_syncerRunTime.getMin()));
}
