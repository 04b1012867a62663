// Data collection: the database writers, the data collector threads and the
// background migration of old per-object data tables. Until data collection
// is built these calls start and stop nothing.
//
// Thread-safety: start and stop calls run on the start-up and shutdown
// threads.
#pragma once

// The writers start first at activation and stop last at shutdown, so every
// producer can still queue its rows while it stops.
void StartDBWriter();
// Waits until the queues are written.
void StopDBWriter();

void InitDataCollector();
// Puts the cache loader queue into shutdown mode, so that the loader stops
// taking work before the collector is joined.
void ShutdownCacheLoaderQueue();
void ShutdownDataCollector();

void StartV5DataMigration();
void ShutdownV5DataMigration();

void UpdateTSDBAggregationPolicies();
void CheckAggregationBackfill();
