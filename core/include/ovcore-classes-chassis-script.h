// The script class "Chassis" of chassis objects. So far it answers what the
// "DataCollectionTarget" class answers; the chassis's own attributes come
// with the script bindings.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_ChassisClass : public OVSL_DCTargetClass
{
 public:
   OVSL_ChassisClass();
};

extern OVSL_ChassisClass g_ovslChassisClass;
