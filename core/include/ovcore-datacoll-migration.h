// The background move of data collected in the old per-object layout
// (idata_v5_<id> and tdata_v5_<id>, timestamps in seconds) into the current
// per-object tables, in bounded batches on a small pool, each old table
// dropped once all its rows are copied. The housekeeper and the operator
// pause it at batch boundaries (ovcore-datacoll-housekeeping.h for the
// housekeeper's side); StartV5DataMigration and ShutdownV5DataMigration
// (ovcore-datacoll.h) run it with the server.
//
// Thread-safety: any thread; the operator calls come from the console.
#pragma once

#include <cstdint>

struct V5DataMigrationStatus
{
   int32_t workers;
   int32_t busyWorkers;      // inside a batch statement
   int32_t remainingObjects; // handed out in this pass, not finished
   int32_t completedObjects; // left without an old table
};

// False when the operator had paused it already.
bool PauseV5DataMigration();
// False when the operator had not paused it.
bool ResumeV5DataMigration();
bool IsV5DataMigrationPauseRequested();
bool IsV5DataMigrationPausedByOperator();
V5DataMigrationStatus GetV5DataMigrationStatus();
