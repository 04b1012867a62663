#include "ovcore-business-asset-counter.h"
#include "ovcore-kernel-configvars.h"

int64_t GetLastAssetChangeLogRecordId()
{
   return ConfigReadInt64(L"LastAssetChangeLogRecordId", 0);
}
