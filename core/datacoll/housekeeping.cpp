#include "ovcore-datacoll-housekeeping.h"

bool IsV5DataMigrationActive()
{
   return false;
}

void RequestV5DataMigrationPause() {}

void ReleaseV5DataMigrationPause() {}

void ClearCollectedData(db_handle_t *, const std::function<bool()> &, const std::atomic<bool> &) {}

void CleanupAggregatedData(db_handle_t *) {}
