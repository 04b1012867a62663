// The script class "MobileDevice" of mobile devices: besides what
// "DataCollectionTarget" answers, the identity and the last status the
// device reported, all read from one copy taken under its mutex.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_MobileDeviceClass : public OVSL_DCTargetClass
{
 public:
   OVSL_MobileDeviceClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_MobileDeviceClass g_ovslMobileDeviceClass;
