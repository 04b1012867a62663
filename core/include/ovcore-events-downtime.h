// Downtime of objects, started and ended by event processing rules under a
// tag. Until downtime tracking is built, both calls record nothing.
//
// Thread-safety: the rules queue the calls serialised under the key
// "DOWNTIME" on the main thread pool, so they run one at a time.
#pragma once

#include <ovstring.h>

#include <cstdint>

void StartDowntime(uint32_t objectId, String tag);
void EndDowntime(uint32_t objectId, String tag);
