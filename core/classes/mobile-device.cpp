#include "ovcore-classes-mobiledevice.h"

#include <ovtext.h>

MobileDevice::MobileDevice(const wchar_t *deviceName, const wchar_t *deviceId) : m_deviceId(deviceId)
{
   wcslcpy(name, deviceName, NAME_SIZE);
}

String MobileDevice::getDeviceId() const
{
   return m_deviceId;
}
