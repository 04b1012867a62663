#include "ovcore-script-objects-mobiledevice.h"

OVSL_MobileDeviceClass g_ovslMobileDeviceClass;

OVSL_MobileDeviceClass::OVSL_MobileDeviceClass()
{
   setName(L"MobileDevice");
}
