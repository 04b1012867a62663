// Package deployment jobs. Until they are built there are none to expire.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

struct db_handle_t;

// Removes finished jobs past their retention from memory and the database.
void RemoveExpiredPackageDeploymentJobs(db_handle_t *hdb);
