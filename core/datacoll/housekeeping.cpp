#include "ovcore-datacoll-housekeeping.h"

void ClearCollectedData(db_handle_t *, const std::function<bool()> &, const std::atomic<bool> &) {}

void CleanupAggregatedData(db_handle_t *) {}
