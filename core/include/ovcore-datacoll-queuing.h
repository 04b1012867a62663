// How long due data collection items wait for collection: the item poller's
// moving average, in its own unit. Until data collection is built nothing
// waits and the average is 0.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

uint32_t GetAverageDCIQueuingTime();
