#include "ovcore-classes.h"

void InitMobileDeviceSessions() {}

THREAD StartMobileDeviceListener()
{
   return INVALID_THREAD_HANDLE;
}
