// Hosts seen by traffic observation points. Until traffic observation is
// built there are no host records to age out.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <ctime>

struct db_handle_t;

// Deletes host records not seen for "TrafficObserver.HostRetentionTime" days.
void AgeOutObservationPointHosts(db_handle_t *hdb, time_t now);
