// The configuration export of asset attributes. The attributes have no
// export form yet: nothing is added for the selected names.
#include "ovcore-business-asset-schema.h"

void ExportAssetManagementSchema(json_t *, const StringList &) {}
