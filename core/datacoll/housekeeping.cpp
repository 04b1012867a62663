#include "ovcore-datacoll-housekeeping.h"

uint64_t GetDBWriterSQLQueueSize()
{
   return 0;
}

uint64_t GetIDataWriterQueueSize()
{
   return 0;
}

bool IsV5DataMigrationActive()
{
   return false;
}

void RequestV5DataMigrationPause() {}

void ReleaseV5DataMigrationPause() {}

void ClearCollectedData(db_handle_t *, const std::function<bool()> &, const std::atomic<bool> &) {}

void CleanupAggregatedData(db_handle_t *) {}
