#include "ovcore-business.h"

void LoadObservationPointHosts() {}

bool LoadPhysicalLinks()
{
   return true;
}

void LoadAssetManagementSchema() {}

void InitTrafficConnectors() {}
