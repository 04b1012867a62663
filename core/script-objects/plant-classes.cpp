// The script classes "Facility", "CoolingZone" and "Chassis", which so far answer what
// "NetObj" answers.
#include "ovcore-script-objects-plant.h"

OVSL_FacilityClass g_ovslFacilityClass;
OVSL_CoolingZoneClass g_ovslCoolingZoneClass;
OVSL_ChassisClass g_ovslChassisClass;

OVSL_FacilityClass::OVSL_FacilityClass()
{
   setName(L"Facility");
}

OVSL_CoolingZoneClass::OVSL_CoolingZoneClass()
{
   setName(L"CoolingZone");
}

OVSL_ChassisClass::OVSL_ChassisClass()
{
   setName(L"Chassis");
}
