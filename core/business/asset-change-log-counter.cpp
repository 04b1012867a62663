// The asset change log's record counter, read from where the kernel last saved it.
#include "ovcore-business-asset-counter.h"
#include "ovcore-kernel-configvars.h"

int64_t GetLastAssetChangeLogRecordId()
{
   return ConfigReadInt64(L"LastAssetChangeLogRecordId", 0);
}
