// Metrics that the performance-data storage drivers report about themselves.
//
// Thread-safety: any thread.
#pragma once

#include <cstddef>

// The named metric of the driver (name compared without case) as text in
// value (size in characters); a data collection result code, 4 when there is
// no such driver.
int GetPerfDataStorageDriverMetric(const wchar_t *driverName, const wchar_t *metric, wchar_t *value, size_t size);
