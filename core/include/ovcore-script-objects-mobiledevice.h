// The script class "MobileDevice" of mobile devices. So far it answers what
// the "DataCollectionTarget" class answers; the device's own attributes come with the
// script bindings.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_MobileDeviceClass : public OVSL_DCTargetClass
{
 public:
   OVSL_MobileDeviceClass();
};

extern OVSL_MobileDeviceClass g_ovslMobileDeviceClass;
