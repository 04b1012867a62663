// The script classes "Facility" and "CoolingZone". So far they
// answer what the "DataCollectionTarget" class answers; their own attributes come with
// the script bindings.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_FacilityClass : public OVSL_DCTargetClass
{
 public:
   OVSL_FacilityClass();
};

class OVSL_CoolingZoneClass : public OVSL_DCTargetClass
{
 public:
   OVSL_CoolingZoneClass();
};

extern OVSL_FacilityClass g_ovslFacilityClass;
extern OVSL_CoolingZoneClass g_ovslCoolingZoneClass;
