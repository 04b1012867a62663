#include "ovcore-datacoll.h"

void InitDataCollector() {}

void ShutdownCacheLoaderQueue() {}

void ShutdownDataCollector() {}

void StartV5DataMigration() {}

void ShutdownV5DataMigration() {}

void UpdateTSDBAggregationPolicies() {}

void CheckAggregationBackfill() {}
