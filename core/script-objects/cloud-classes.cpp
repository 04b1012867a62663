// The script classes "CloudDomain" and "Resource", which so far answer what "NetObj" answers.
#include "ovcore-script-objects-cloud.h"

OVSL_CloudDomainClass g_ovslCloudDomainClass;
OVSL_ResourceClass g_ovslResourceClass;

OVSL_CloudDomainClass::OVSL_CloudDomainClass()
{
   setName(L"CloudDomain");
}

OVSL_ResourceClass::OVSL_ResourceClass()
{
   setName(L"Resource");
}
