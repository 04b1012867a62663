#include "ovcore-business-asset-counter.h"
#include "ovcore-configvars.h"

int64_t GetLastAssetChangeLogRecordId()
{
   return ConfigReadInt64(L"LastAssetChangeLogRecordId", 0);
}
