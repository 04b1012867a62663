// The script classes "Facility" and "CoolingZone" of the plant's top and its
// cooling structure: besides what "DataCollectionTarget" answers, their own
// settings, the create methods each offers, and the automatic binding of
// filter 0 with its three attributes, changed under the modify right with
// an audit record. Nothing is written through attributes.
//
// Thread-safety: one instance of each shared by every VM, as all script
// classes.
#pragma once

#include "ovcore-classes-autobind-script.h"
#include "ovcore-script-objects-dctarget.h"

class OVSL_FacilityClass : public OVSL_AutoBindTargetClass<OVSL_DCTargetClass>
{
 public:
   OVSL_FacilityClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

class OVSL_CoolingZoneClass : public OVSL_AutoBindTargetClass<OVSL_DCTargetClass>
{
 public:
   OVSL_CoolingZoneClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_FacilityClass g_ovslFacilityClass;
extern OVSL_CoolingZoneClass g_ovslCoolingZoneClass;
