// The script class "NetworkMap" of network maps: besides what "NetObj"
// answers, the map's type, seeds, radius, whether its last update failed,
// and the drawing settings it keeps for clients.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_NetworkMapClass : public OVSL_NetObjClass
{
 public:
   OVSL_NetworkMapClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_NetworkMapClass g_ovslNetworkMapClass;
