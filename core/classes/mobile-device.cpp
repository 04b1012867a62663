#include "ovcore-classes-mobiledevice.h"

#include <ovtext.h>

MobileDevice::MobileDevice() = default;

MobileDevice::MobileDevice(const wchar_t *deviceName, const wchar_t *deviceId) : m_deviceId(deviceId)
{
   wcslcpy(name, deviceName, NAME_SIZE);
}

String MobileDevice::getDeviceId() const
{
   LockGuard guard(m_mutex);
   return m_deviceId;
}
