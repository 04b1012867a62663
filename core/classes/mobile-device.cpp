#include "ovcore-classes-mobiledevice.h"

#include <ovtext.h>

MobileDevice::MobileDevice() : DataCollectionTarget(0) {}

MobileDevice::MobileDevice(const wchar_t *deviceName, const wchar_t *deviceId) : DataCollectionTarget(deviceName, 0), m_deviceId(deviceId)
{
}

String MobileDevice::getDeviceId() const
{
   LockGuard guard(m_mutex);
   return m_deviceId;
}
