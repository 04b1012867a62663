// The script class "Zone" of zone objects. So far it answers what the
// "NetObj" class answers; the zone's own attributes come with the script
// bindings.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_ZoneClass : public OVSL_NetObjClass
{
 public:
   OVSL_ZoneClass();
};

extern OVSL_ZoneClass g_ovslZoneClass;
