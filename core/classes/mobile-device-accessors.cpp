// The copies of a mobile device's last reports that scripts read while a
// report may replace them.
#include "ovcore-classes-mobiledevice.h"

SharedString MobileDevice::getVendor() const
{
   LockGuard guard(m_mutex);
   return m_vendor;
}

SharedString MobileDevice::getModel() const
{
   LockGuard guard(m_mutex);
   return m_model;
}

SharedString MobileDevice::getSerialNumber() const
{
   LockGuard guard(m_mutex);
   return m_serialNumber;
}

SharedString MobileDevice::getOsName() const
{
   LockGuard guard(m_mutex);
   return m_osName;
}

SharedString MobileDevice::getOsVersion() const
{
   LockGuard guard(m_mutex);
   return m_osVersion;
}

SharedString MobileDevice::getUserId() const
{
   LockGuard guard(m_mutex);
   return m_userId;
}

int16_t MobileDevice::getDirection() const
{
   LockGuard guard(m_mutex);
   return m_direction;
}

float MobileDevice::getSpeed() const
{
   LockGuard guard(m_mutex);
   return m_speed;
}
