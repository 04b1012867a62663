// The script class "MobileDevice", which so far answers what "NetObj" answers.
#include "ovcore-script-objects-mobiledevice.h"

OVSL_MobileDeviceClass g_ovslMobileDeviceClass;

OVSL_MobileDeviceClass::OVSL_MobileDeviceClass()
{
   setName(L"MobileDevice");
}
