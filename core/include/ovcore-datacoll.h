// Data collection: the database writers, the data collector threads and the
// background migration of old per-object data tables. The writers are in
// ovcore-datacoll-writer.h; until the rest of data collection is built the
// other calls start and stop nothing.
//
// Thread-safety: start and stop calls run on the start-up and shutdown
// threads.
#pragma once

#include "ovcore-datacoll-cache-queue.h"
#include "ovcore-kernel-scheduler.h"

#include <ovqueue.h>

class BackgroundTask;
class DataCollectionTarget;
class DCItem;
class DCObjectInfo;

// The writers start first at activation and stop last at shutdown, so every
// producer can still queue its rows while it stops.
void StartDBWriter();
// Waits until the queues are written.
void StopDBWriter();
// The threshold state writer: the state changes and last events of
// thresholds reach their rows in table thresholds in batches, within half a
// second. Its stop writes what is still pending (unless the node is
// fenced), so it comes after the data collectors and the event processor
// have stopped.
void StartThresholdStateWriter();
void StopThresholdStateWriter();

// Also lets every single-value item re-arm the repeat events of thresholds
// that were active before the restart (ScheduleActiveThresholdRepeats).
void InitDataCollector();
void ScheduleActiveThresholdRepeats();
// Rewrites the item's stored values from its stored raw values in ascending
// time and then reloads the live item's cache on the target. dci is a
// private copy of the live item, owned by the caller, whose transformation
// state the replay uses up; the task's progress rises to 100. False when
// the history cannot be read; nothing is changed when its first read fails.
bool RecalculateDCIValues(DataCollectionTarget *target, DCItem *dci, BackgroundTask *task);
// Items whose cache waits for its history; the "CacheLoader" thread reads it.
extern CacheLoadQueue g_dciCacheLoaderQueue;
// Puts the cache loader queue into shutdown mode, so that the loader stops
// taking work before the collector is joined.
void ShutdownCacheLoaderQueue();
void ShutdownDataCollector();

void StartV5DataMigration();
void ShutdownV5DataMigration();

void UpdateTSDBAggregationPolicies();
void CheckAggregationBackfill();

// Scheduled task handlers "DataCollection.Aggregation.HourlyRollup" and
// "DataCollection.Aggregation.DailyRollup"; "DataCollection.RemoveTemplate"
// is DataCollectionTarget::removeTemplate.
void HourlyDataRollupTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
void DailyDataRollupTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
