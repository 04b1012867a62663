// Loading of the business layer at activation: observation point hosts, physical links and the
// asset schema, none of which loads anything yet.
#include "ovcore-business.h"

void LoadObservationPointHosts() {}

bool LoadPhysicalLinks()
{
   return true;
}

void LoadAssetManagementSchema() {}
