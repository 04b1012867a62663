// The script classes "Facility" and "CoolingZone", which so far answer what "NetObj" answers.
#include "ovcore-script-objects-plant.h"

OVSL_FacilityClass g_ovslFacilityClass;
OVSL_CoolingZoneClass g_ovslCoolingZoneClass;

OVSL_FacilityClass::OVSL_FacilityClass()
{
   setName(L"Facility");
}

OVSL_CoolingZoneClass::OVSL_CoolingZoneClass()
{
   setName(L"CoolingZone");
}
