// Run-time statistics of the object syncer: a manual gauge ("Syncer",
// sampled every 5 seconds over 900) that the syncer feeds with the length
// of each save pass in milliseconds, and the start of the last pass. Until
// the first pass both read as 0.
//
// Thread-safety: any thread; one mutex guards the gauge.
#pragma once

#include <cstdint>

enum class SyncerRunTimeStatistic : int
{
   LAST = 0,
   MINIMUM = 1,
   MAXIMUM = 2,
   AVERAGE = 3
};

// Milliseconds; the average is the gauge's fixed-point average in whole units.
int64_t GetSyncerRunTime(SyncerRunTimeStatistic statistic);
// One pass that started at startTimeMs (milliseconds since 1970) and took runTimeMs.
void RecordSyncerRun(int64_t startTimeMs, int64_t runTimeMs);
