// What the housekeeper asks of data collection: the writer queue sizes its
// throttle watches, the pause of the background data migration, and the
// clean-up of collected data and of aggregate rows.
//
// Thread-safety: any thread; clean-ups use one connection per caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

struct db_handle_t;

// Requests queued for the database writer's SQL queue, and values queued or
// in hand for the collected-data writers (ovcore-datacoll-writer.h).
uint64_t GetDBWriterSQLQueueSize();
uint64_t GetIDataWriterQueueSize();

bool IsV5DataMigrationActive();
void RequestV5DataMigrationPause();
void ReleaseV5DataMigrationPause();

// Deletes collected values and sample attributes past their retention;
// throttle is called after each bulk delete, shutdown ends the walk.
void ClearCollectedData(db_handle_t *hdb, const std::function<bool()> &throttle, const std::atomic<bool> &shutdown);
// Deletes expired hourly and daily aggregate rows; throttle is called
// after each target.
void CleanupAggregatedData(db_handle_t *hdb, const std::function<bool()> &throttle);
