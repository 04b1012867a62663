// The script class "Zone" of zone objects: besides what "NetObj" answers,
// the zone's UIN and its proxy nodes, as objects the script may read and
// as identifiers.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_ZoneClass : public OVSL_NetObjClass
{
 public:
   OVSL_ZoneClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_ZoneClass g_ovslZoneClass;
