// The script class "Chassis" of chassis objects: besides what
// "DataCollectionTarget" answers, its controller node and its rack (shown
// only when the script may read them, by identifier always), its place in
// the rack and its flags word.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_ChassisClass : public OVSL_DCTargetClass
{
 public:
   OVSL_ChassisClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_ChassisClass g_ovslChassisClass;
