// Metrics of the performance-data storage drivers, of which none is loaded yet.
#include "ovcore-dc-services-storage-metrics.h"

// No driver is loaded, so every name is one that does not exist.
int GetPerfDataStorageDriverMetric(const wchar_t *, const wchar_t *, wchar_t *, size_t)
{
   return 4;
}
