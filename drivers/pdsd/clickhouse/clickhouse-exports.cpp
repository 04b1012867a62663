// What the server's loader finds in the ClickHouse driver file.
#include "clickhouse-driver.h"

PDSDRV_EXPORT const int32_t pdsdrvAPIVersion = PDSDRV_API_VERSION;
PDSDRV_EXPORT const wchar_t *pdsdrvName = L"ClickHouse";

PDSDRV_EXPORT PerfDataStorageDriver *pdsdrvCreateInstance()
{
   return new ClickHouseStorageDriver();
}
