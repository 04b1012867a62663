// The script class "Subnet" of subnet objects: besides what "NetObj"
// answers, the mask length, whether the mask was assumed rather than
// learned, and the subnet's zone.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-netobj.h"

class OVSL_SubnetClass : public OVSL_NetObjClass
{
 public:
   OVSL_SubnetClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_SubnetClass g_ovslSubnetClass;
