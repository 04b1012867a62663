// What the syncer's save pass saves beside the objects: the stores of the
// layers above the object model (the user database, the scripts' persistent
// storage), each added at start-up and saved in the order added, on the
// pass's connection.
//
// Thread-safety: added on the start-up thread before the syncer starts.
#pragma once

struct db_handle_t;

struct SyncerSaveStep
{
   // What the step saves, for the log.
   const wchar_t *what;
   void (*save)(db_handle_t *hdb, int watchdogIndex);

   bool operator==(const SyncerSaveStep &other) const { return save == other.save; }
};

// A step added before is not added again.
void AddSyncerSaveStep(const SyncerSaveStep &step);
