// What other subsystems keep about an object in the database, removed with
// the object's rows: each subsystem above the object model adds its cleaner
// at start-up, and a deleted object's rows go through every cleaner in the
// order added.
//
// Thread-safety: cleaners are added on the start-up thread before any
// object exists; running them is safe from any thread.
#pragma once

class NetObj;
struct db_handle_t;

// False on a database failure, which stops the deletion.
using ObjectRowCleaner = bool (*)(db_handle_t *hdb, const NetObj &object);

// A cleaner added before is not added again.
void AddObjectRowCleaner(ObjectRowCleaner cleaner);
// False at the first cleaner that fails.
bool CleanObjectRows(db_handle_t *hdb, const NetObj &object);
