// Downtimes of objects under a free-text tag: event processing rules start
// and end them, reports and scripts ask how long an object (or each member
// of a container) was down within a time range. Each object has at most one
// running downtime per tag (table active_downtimes); every downtime ever
// started has one row in downtime_log, with end time 0 while it runs.
//
// Thread-safety: any thread. Start and end requests are meant to run one at
// a time, in order, as rules queue them on the main thread pool under the
// key "DOWNTIME"; each is one transaction, so the two tables always agree.
#pragma once

#include "ovcore-objects-downtime.h"

#include <ovstring.h>

#include <cstdint>

// Starting a running downtime or ending one that is not running is logged
// and changes nothing.
void StartDowntime(uint32_t objectId, String tag);
void EndDowntime(uint32_t objectId, String tag);
