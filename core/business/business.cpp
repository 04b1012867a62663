// Loading of the business layer at activation: observation point hosts, physical links, the
// asset schema and traffic connectors, none of which loads anything yet.
#include "ovcore-business.h"

void LoadObservationPointHosts() {}

bool LoadPhysicalLinks()
{
   return true;
}

void LoadAssetManagementSchema() {}

void InitTrafficConnectors() {}
