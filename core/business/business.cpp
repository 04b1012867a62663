// Loading of the business layer at activation: physical links and the asset schema, neither of
// which loads anything yet.
#include "ovcore-business.h"

bool LoadPhysicalLinks()
{
   return true;
}

void LoadAssetManagementSchema() {}
