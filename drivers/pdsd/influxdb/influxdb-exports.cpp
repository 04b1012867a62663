// What the server's loader finds in the InfluxDB driver file.
#include "influxdb-driver.h"

PDSDRV_EXPORT const int32_t pdsdrvAPIVersion = PDSDRV_API_VERSION;
PDSDRV_EXPORT const wchar_t *pdsdrvName = L"InfluxDB";

PDSDRV_EXPORT PerfDataStorageDriver *pdsdrvCreateInstance()
{
   return new InfluxDBStorageDriver();
}
