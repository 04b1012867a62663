// Loading of the business layer at activation: the asset schema, which loads nothing yet.
#include "ovcore-business.h"

void LoadAssetManagementSchema() {}
