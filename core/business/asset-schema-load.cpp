// The asset attribute schema's load at activation, which also starts the change log's record
// counter.
#include "asset-schema-internal.h"
#include "ovcore-business-asset-counter.h"
#include "ovcore-business.h"

#include <ovlog.h>

bool LoadAssetManagementSchema()
{
   int count = LoadAssetAttributes();
   if (count >= 0)
      ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 2, L"%d asset attributes loaded", count);
   InitAssetChangeLogRecordId();
   return count >= 0;
}
